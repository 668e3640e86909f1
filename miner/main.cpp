// lodeminer: mines a dataset against a class list and prints one rule per class after the first.
// With a dataset on the command line it writes the result alone; without one it runs the dialogue.

#include <cerrno>
#include <csignal>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/console_input.h"
#include "common/display_name.h"
#include "common/status.h"
#include "miner/cli/options.h"
#include "miner/input/readers.h"
#include "miner/output/progress.h"
#include "miner/output/rule_output.h"
#include "miner/output/rule_writers.h"
#include "miner/run/share_fold.h"
#include "miner/run/stream_run.h"

namespace {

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

int fail_usage(const std::string& message) {
  std::cerr << "lodeminer: " << message << "\nTry 'lodeminer --help'.\n";
  return 2;
}

// Writes text as the whole answer: a text that cannot be written is a failure, not a success.
int answer(std::string_view text) {
  errno = 0;
  std::cout << text;
  if (!std::cout.flush()) return fail_output();
  return 0;
}

// Warnings of one kind name this many classes; the rest are counted in one more line, so that a
// long list with a wrong dataset does not bury the terminal.
constexpr std::size_t kWarnedClasses = 10;

void warn(const tagMinerOptions& options, const std::string& message) {
  if (options.quiet) return;
  // What the dialogue wrote so far stands above the warning on a shared terminal.
  std::cout.flush();
  std::cerr << "lodeminer: warning: " << message << '\n';
}

void warn_class_list(const tagMinerOptions& options, const ItemList& classes) {
  const std::string list = quoted_name(options.classes_file);
  if (classes.empty()) warn(options, "the class list " + list + " holds no class");
  std::unordered_set<std::string_view> seen;
  std::unordered_set<std::string_view> told;
  std::size_t repeated = 0;
  for (const std::string& name : classes) {
    if (seen.insert(name).second || !told.insert(name).second) continue;
    if (++repeated > kWarnedClasses) continue;
    warn(options, "class " + quoted_name(name) + " is listed more than once in " + list);
  }
  if (repeated > kWarnedClasses) {
    warn(options, std::to_string(repeated - kWarnedClasses) +
                      " more classes are listed more than once in " + list);
  }
}

void warn_missing_classes(const tagMinerOptions& options, const ItemList& classes,
                          const ARL::tagStreamResult& mined) {
  // The first class makes no rule, so only the classes after it lose one by being absent.
  std::unordered_set<std::string_view> told;
  if (!classes.empty()) told.insert(classes[0]);
  std::size_t missing = 0;
  for (std::size_t k = 1; k < classes.size(); ++k) {
    // Only a class's first entry holds its share; a later entry is told of with it.
    if (!told.insert(classes[k]).second || mined.fold.classes[k].path_count != 0) continue;
    if (++missing > kWarnedClasses) continue;
    std::string message = "class " + quoted_name(classes[k]) + " occurs in no transaction";
    if (k < mined.near_classes.size() && !mined.near_classes[k].empty()) {
      message += "; did you mean " + quoted_name(mined.near_classes[k]) + "?";
    }
    warn(options, message);
  }
  if (missing > kWarnedClasses) {
    warn(options,
         std::to_string(missing - kWarnedClasses) + " more classes occur in no transaction");
  }
}

int run(const tagMinerOptions& options) {
  const bool dialogue = !options.dataset;
  std::string dataset_file;
  if (dialogue) {
    std::cout << "lodeminer - class-centred association rule miner\n"
              << "================================================\n\n"
              << "\n  Enter dataset filename (*.csv): ";
    const bool named = read_word(std::cin, dataset_file);
    // Reading flushed the prompt; a standard output that cannot take it will not take the rules.
    if (!std::cout) return fail_output();
    if (!named) return fail("no dataset file name given");
  } else {
    dataset_file = *options.dataset;
  }

  ItemList classes;
  if (tagStatus status = read_class_list(options.classes_file, classes); !status.ok) {
    return fail(status.message);
  }
  warn_class_list(options, classes);
  // The dataset is mined as it is read; the counts need its end, so they follow the whole run.
  ARL::tagStreamResult mined;
  ARL::tagStreamOptions stream;
  stream.show_progress = !options.quiet && progress_wanted();
  stream.mining = options.mining;
  stream.measures = format_needs_measures(options.format);
  stream.near_classes = !options.quiet;
  if (tagStatus read = ARL::fp_stream_mine_file(dataset_file, classes, stream, mined); !read.ok) {
    return fail(read.message);
  }

  if (dialogue) {
    std::cout << "\n  Classes: " << classes.size() << " items\n"
              << "  Transactions: " << mined.transaction_count << " items\n\n";
  }
  warn_missing_classes(options, classes, mined);

  const std::vector<tagFpRule> rules = ARL::fp_fold_rules(mined.fold, classes);
  errno = 0;
  // A failed write leaves the stream failed; the flush below reports it.
  static_cast<void>(write_rules_as(std::cout, options, rules, mined.measures));

  if (dialogue) {
    std::cin.get();
    std::cin.get();
    std::cout << "*\n";
  }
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
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  tagMinerOptions options;
  if (tagStatus parsed = parse_miner_options(args, options); !parsed.ok) {
    return fail_usage(parsed.message);
  }
  if (options.help) return answer(miner_usage());
  if (options.version) return answer("lodeminer " LODE_VERSION "\n");
  try {
    return run(options);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}
