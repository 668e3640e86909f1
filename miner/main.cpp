// lodeminer: asks for a dataset file, mines it against classes.csv and prints one rule per class.

#include <cerrno>
#include <csignal>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "common/console_input.h"
#include "common/status.h"
#include "miner/input/readers.h"
#include "miner/output/progress.h"
#include "miner/run/share_fold.h"
#include "miner/run/stream_run.h"

namespace {

const std::string kClassListFile = "classes.csv";

constexpr std::string_view kUsage =
    "Usage: lodeminer [--help | --version]\n"
    "\n"
    "Asks on standard input for the name of a dataset file, reads the class list classes.csv\n"
    "from the working directory and the dataset, and prints one rule per class after the\n"
    "first: class => [ items ]. Then it waits for Enter.\n"
    "\n"
    "Files:\n"
    "  classes.csv  first line only: comma-separated entries name:number\n"
    "  dataset      one transaction per line, items separated by commas; a regular file,\n"
    "               a pipe or FIFO (such as /dev/fd/3), or a device; a name ending in .gz\n"
    "               is read as gzip, one ending in .zst as zstd\n"
    "\n"
    "Answers can be piped:  printf 'data.csv\\n\\n' | lodeminer\n"
    "\n"
    "Exit status: 0 when the rules were printed; 1 when a file cannot be read, no file name\n"
    "was given, the rules cannot be written, or memory ran out (one line on standard error\n"
    "says which).\n";

int fail(const std::string& message) {
  std::cout.flush();
  std::cerr << "lodeminer: " << message << '\n';
  return 1;
}

int fail_output() {
  const int error = errno != 0 ? errno : EIO;
  std::cerr << "lodeminer: " << status_errno("cannot write standard output", error).message << '\n';
  return 1;
}

int run() {
  std::cout << "lodeminer - class-centred association rule miner\n"
            << "================================================\n\n"
            << "\n  Enter dataset filename (*.csv): ";
  std::string dataset_file;
  const bool named = read_word(std::cin, dataset_file);
  // Reading flushed the prompt; a standard output that cannot take it will not take the rules.
  if (!std::cout) return fail_output();
  if (!named) return fail("no dataset file name given");

  ItemList classes;
  if (tagStatus status = read_class_list(kClassListFile, classes); !status.ok) {
    return fail(status.message);
  }
  // The dataset is mined as it is read; the counts need its end, so they follow the whole run.
  ARL::tagStreamResult mined;
  ARL::tagStreamOptions options;
  options.show_progress = progress_wanted();
  if (tagStatus read = ARL::fp_stream_mine_file(dataset_file, classes, options, mined); !read.ok) {
    return fail(read.message);
  }

  std::cout << "\n  Classes: " << classes.size() << " items\n"
            << "  Transactions: " << mined.transaction_count << " items\n\n";

  const std::vector<tagFpRule> rules = ARL::fp_fold_rules(mined.fold, classes);
  errno = 0;
  for (const tagFpRule& rule : rules) {
    std::cout << rule.item << " => [ ";
    for (const std::string& item : rule.items) std::cout << item << ' ';
    std::cout << " ]\n";
  }

  std::cin.get();
  std::cin.get();
  std::cout << "*\n";
  // Rules that never reached their file are a failed run, not a finished one. A stream that
  // failed earlier makes no further system call, so errno still holds that failure's reason.
  if (!std::cout.flush()) return fail_output();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Past the file size limit a write fails with EFBIG and is reported, instead of the signal
  // ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  // --help and --version are the only options; any other argument is ignored.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "lodeminer " LODE_VERSION "\n";
      return 0;
    }
  }
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}
