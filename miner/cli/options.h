#ifndef LODE_MINER_CLI_OPTIONS_H_
#define LODE_MINER_CLI_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/status.h"
#include "miner/mining/mining_params.h"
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
  // Items of highest lift kept per class in the picture; 0 keeps all.
  std::size_t top = 0;
  bool quiet = false;
};

// Parses args (the arguments after the program's name) into options. An option's value follows
// it as the next argument or after "=" ("--support 0.1", "--support=0.1"); "--" ends the options;
// "-" is a dataset name. --help and --version end the parsing where they stand. Fails with the
// message of the first bad argument ("unknown option '--x'", "--support must be a number above 0
// and at most 1, or a percentage: '2'"), each argument shown escaped for a terminal.
[[nodiscard]] tagStatus parse_miner_options(std::span<const std::string_view> args,
                                            tagMinerOptions& options);

// Returns the --help text of lodeminer.
std::string_view miner_usage();

#endif  // LODE_MINER_CLI_OPTIONS_H_
