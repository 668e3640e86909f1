// lodeforge: asks for a dataset size and an output file name, then writes that many random
// transactions built from classes.csv and entities.csv.

#include <cstdint>
#include <iostream>
#include <new>
#include <string>

#include "generator/synthesis.h"

namespace {

const std::string kClassListFile = "classes.csv";
const std::string kEntityListFile = "entities.csv";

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
  if (std::cin.peek() == '-' || !(std::cin >> size) || size > kMaxDatasetSize) {
    return fail("the dataset size must be a whole number from 0 to " +
                std::to_string(kMaxDatasetSize));
  }
  std::cout << "\n  Enter output filename (*.csv): ";
  std::string output_file;
  if (!(std::cin >> output_file)) return fail("no output file name given");

  std::string reason;
  if (!gen_dataset(size, kClassListFile, kEntityListFile, output_file, reason)) {
    return fail(reason);
  }
  std::cin.get();
  return 0;
}

}  // namespace

int main() {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}
