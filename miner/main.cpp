// lodeminer: mines a dataset against a class list and prints one rule per class after the first.
// With a dataset on the command line it writes the result alone; without one it runs the dialogue.

#include <cerrno>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/display_name.h"
#include "common/program.h"
#include "common/status.h"
#include "miner/cli/dialogue.h"
#include "miner/cli/options.h"
#include "miner/fold/share_fold.h"
#include "miner/input/class_list.h"
#include "miner/input/progress.h"
#include "miner/output/rule_output.h"
#include "miner/output/rule_writers.h"
#include "miner/pipeline/stream_run.h"

namespace {

constexpr std::string_view kProgram = "lodeminer";

int fail(const std::string& message) { return program_fail(kProgram, message); }

// Warnings of one kind name this many classes; the rest are counted in one more line, so that a
// long list with a wrong dataset does not bury the terminal.
constexpr std::size_t kWarnedClasses = 10;

void warn(const tagMinerOptions& options, const std::string& message) {
  if (!options.quiet) program_warn(kProgram, message);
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
    if (tagStatus asked = dialogue_ask_dataset(dataset_file); !asked.ok) return fail(asked.message);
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
  stream.measures = miner_needs_measures(options);
  stream.near_classes = !options.quiet;
  if (tagStatus read = ARL::fp_stream_mine_file(dataset_file, classes, stream, mined); !read.ok) {
    return fail(read.message);
  }

  if (dialogue) dialogue_print_counts(classes.size(), mined.transaction_count);
  warn_missing_classes(options, classes, mined);

  const std::vector<tagFpRule> rules = ARL::fp_fold_rules(mined.fold, classes);
  errno = 0;
  // A failed write leaves the stream failed; the flush below reports it.
  static_cast<void>(write_rules_as(
      std::cout, options.format, miner_output_terms(options, dataset_file), rules, mined.measures));

  if (dialogue) dialogue_close();
  // Rules that never reached their file are a failed run, not a finished one. A stream that
  // failed earlier makes no further system call, so errno still holds that failure's reason.
  if (!std::cout.flush()) return fail(program_output_failure().message);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return program_main(kProgram, argc, argv, [](std::span<const std::string_view> args) {
    tagMinerOptions options;
    if (tagStatus parsed = parse_miner_options(args, options); !parsed.ok) {
      return program_usage_error(kProgram, parsed.message);
    }
    if (options.help) return program_answer(kProgram, miner_usage());
    if (options.version) return program_answer(kProgram, "lodeminer " LODE_VERSION "\n");
    return run(options);
  });
}
