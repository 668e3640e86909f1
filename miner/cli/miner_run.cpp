/*
 * Translates the parsed options into the request for a streaming run, and what that run gives back
 * into warnings. miner_stream_options comes before the run; miner_run_warnings needs its result
 * and the rules folded from it, and its messages go on to miner_warn. All three steps read quiet
 * from the same options, so they agree on it.
 */
#include "miner/cli/miner_run.h"

#include "common/program.h"
#include "miner/cli/run_warnings.h"

ARL::tagStreamOptions miner_stream_options(const tagMinerOptions& options) {
  ARL::tagStreamOptions stream;
  stream.mining = options.mining;
  stream.threads = options.threads;
  stream.delimiter = options.delimiter;
  stream.measures = miner_needs_measures(options);
  // Quiet skips the look itself, since miner_run_warnings would drop what it finds.
  stream.near_classes = !options.quiet;
  return stream;
}

std::vector<std::string> miner_run_warnings(const tagMinerOptions& options, const ItemList& classes,
                                            const ARL::tagStreamResult& mined,
                                            const std::vector<tagFpRule>& rules) {
  if (options.quiet) return {};
  return run_warnings(classes, mined.fold,
                      {.transactions = mined.transaction_count,
                       .separators = mined.separators,
                       .near_classes = mined.near_classes,
                       .filters = options.filters,
                       .filters_left_classes_alone =
                           filters_left_classes_alone(options.filters, rules, mined.measures)});
}

void miner_warn(std::string_view program, const tagMinerOptions& options,
                const std::vector<std::string>& warnings) {
  if (options.quiet) return;
  for (const std::string& message : warnings) program_warn(program, message);
}
