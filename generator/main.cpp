// lodeforge: asks for a dataset size and an output file name, then writes that many random
// transactions built from classes.csv and entities.csv.

#include <cctype>
#include <cstdint>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "common/status.h"
#include "generator/synthesis.h"

namespace {

const std::string kClassListFile = "classes.csv";
const std::string kEntityListFile = "entities.csv";

constexpr std::string_view kUsage =
    "Usage: lodeforge [--help | --version]\n"
    "\n"
    "Asks on standard input for a dataset size and an output file name, reads classes.csv and\n"
    "entities.csv from the working directory, and writes that many random transactions to the\n"
    "output file, one per line: a class name, entities of several classes, the first class's "
    "name.\n"
    "\n"
    "Files:\n"
    "  classes.csv   first line only: comma-separated entries name:id, ids 0, 1, 2, ... in order\n"
    "  entities.csv  first line only: comma-separated entries name:class id\n"
    "\n"
    "Answers can be piped:  printf '1000\\ndata.csv\\n' | lodeforge\n"
    "\n"
    "Exit status: 0 when the dataset was written; 1 when an answer or a list is refused, or the\n"
    "output cannot be written (one line on standard error says why; no file is changed then,\n"
    "except an output that fails while being written).\n";

int fail(const std::string& message) {
  std::cout.flush();
  std::cerr << "lodeforge: " << message << '\n';
  return 1;
}

int run() {
  std::cout << "lodeforge - random test dataset maker for lodeminer\n"
            << "===================================================\n\n"
            << "  Enter the dataset size |T|: ";
  // The unsigned extraction would take a minus sign and wrap the number, so a sign is refused
  // before it gets there.
  if ((std::cin >> std::ws).eof()) return fail("no dataset size given");
  std::uint64_t size = 0;
  // The number must be the whole word: "12abc" is a typing slip, not 12 and a file name.
  const auto ends_word = [] {
    const int next = std::cin.peek();
    return next == std::char_traits<char>::eof() || std::isspace(next) != 0;
  };
  if (std::cin.peek() == '-' || !(std::cin >> size) || size > kMaxDatasetSize || !ends_word()) {
    return fail("the dataset size must be a whole number from 0 to " +
                std::to_string(kMaxDatasetSize));
  }
  std::cout << "\n  Enter output filename (*.csv): ";
  std::string output_file;
  if (!(std::cin >> output_file)) return fail("no output file name given");

  if (tagStatus status = gen_dataset(size, kClassListFile, kEntityListFile, output_file);
      !status.ok) {
    return fail(status.message);
  }
  std::cin.get();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version are the only options; any other argument is ignored.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "lodeforge " LODE_VERSION "\n";
      return 0;
    }
  }
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}
