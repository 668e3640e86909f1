#ifndef LODE_MINER_CLI_OPTIONS_H_
#define LODE_MINER_CLI_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/status.h"
#include "miner/fold/rule_filters.h"
#include "miner/mining/mining_params.h"
#include "miner/orderlines/order_columns.h"
#include "miner/output/output_format.h"

// What the command line of lodeminer asks for.
struct tagMinerOptions {
  bool help = false;
  bool version = false;
  // The dataset named on the command line ("-" for standard input); none runs the dialogue.
  std::optional<std::string> dataset;
  std::string classes_file = "classes.csv";
  ARL::tagMiningParams mining;
  OutputFormat format = OutputFormat::text;
  // The bounds of --min-lift, --min-confidence, --min-count and --min-slices, and --top.
  ARL::tagRuleFilters filters;
  // --delimiter: the byte between the items of a line.
  char delimiter = ',';
  // --threads: the most threads to mine with; 0 for the default (OMP_NUM_THREADS, the cores).
  std::size_t threads = 0;
  // Order-line input: --item-column and the options that go with it (order_options.h).
  tagOrderColumns order;
  bool quiet = false;
};

// Parses args (the arguments after the program's name) into options. An option's value follows
// it as the next argument or after "=" ("--support 0.1", "--support=0.1"); "--" ends the options;
// "-" is a dataset name; -h, -V and -q are --help, --version and --quiet. --help and --version
// end the parsing where they stand. Fails with the message of the first bad argument ("unknown
// option '--x'", "invalid value '2' for --support: a share above 0 and at most 1 is needed, such
// as 0.06 or 6%"), each argument shown escaped for a terminal.
[[nodiscard]] tagStatus parse_miner_options(std::span<const std::string_view> args,
                                            tagMinerOptions& options);

// Returns whether the run that options ask for must count the measures of the rules: for a
// measured format, or for filters that may drop an item (output_needs_measures).
bool miner_needs_measures(const tagMinerOptions& options);

// Returns what options ask of the output of the rules mined from the dataset called dataset.
tagOutputTerms miner_output_terms(const tagMinerOptions& options, const std::string& dataset);

// Returns the --help text of lodeminer.
std::string_view miner_usage();

#endif  // LODE_MINER_CLI_OPTIONS_H_
