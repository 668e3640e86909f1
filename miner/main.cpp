// lodeminer: mines a dataset against a class list and prints one rule per class after the first.
// With a dataset on the command line it writes the result alone; without one it runs the dialogue.

#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/display_name.h"
#include "common/program.h"
#include "common/status.h"
#include "miner/cli/dialogue.h"
#include "miner/cli/miner_run.h"
#include "miner/cli/options.h"
#include "miner/cli/order_options.h"
#include "miner/cli/run_warnings.h"
#include "miner/fold/measure_fold.h"
#include "miner/fold/rule_filters.h"
#include "miner/fold/share_fold.h"
#include "miner/input/class_list.h"
#include "miner/input/progress.h"
#include "miner/orderlines/order_run.h"
#include "miner/output/rule_output.h"
#include "miner/output/rule_writers.h"
#include "miner/pipeline/stream_run.h"

namespace {

constexpr std::string_view kProgram = "lodeminer";

int fail(const std::string& message) { return program_fail(kProgram, message); }

int run(const tagMinerOptions& options) {
  const bool dialogue = !options.dataset;
  std::string dataset_file;
  if (dialogue) {
    if (tagStatus asked = dialogue_ask_dataset(dialogue_stream(options.format), dataset_file);
        !asked.ok)
      return fail(asked.message);
  } else {
    dataset_file = *options.dataset;
  }

  ItemList classes;
  if (tagStatus status = read_class_list(options.classes_file, classes); !status.ok) {
    return fail(status.message);
  }
  miner_warn(kProgram, options, class_list_warnings(classes, options.classes_file));
  // The dataset is mined as it is read; the counts need its end, so they follow the whole run.
  ARL::tagStreamResult mined;
  ARL::tagStreamOptions stream = miner_stream_options(options);
  stream.show_progress = !options.quiet && progress_wanted();
  const tagStatus read =
      wants_order_lines(options.order)
          ? ARL::fp_stream_mine_order_file(dataset_file, options.order, classes, stream, mined)
          : ARL::fp_stream_mine_file(dataset_file, classes, stream, mined);
  if (!read.ok) return fail(read.message);

  if (dialogue)
    dialogue_print_counts(dialogue_stream(options.format), classes.size(), mined.transaction_count);
  const std::vector<tagFpRule> rules = ARL::fp_fold_rules(mined.fold, classes);
  miner_warn(kProgram, options, miner_run_warnings(options, classes, mined, rules));
  errno = 0;
  // A failed write leaves the stream failed; the flush below reports it.
  tagOutputTerms terms = miner_output_terms(options, dataset_file);
  terms.on_terminal = ::isatty(STDOUT_FILENO) == 1;
  static_cast<void>(write_rules_as(std::cout, options.format, terms, rules, mined.measures));

  if (dialogue) dialogue_close(dialogue_stream(options.format));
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
