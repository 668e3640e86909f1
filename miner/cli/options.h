#ifndef LODE_MINER_CLI_OPTIONS_H_
#define LODE_MINER_CLI_OPTIONS_H_

#include <span>
#include <string>
#include <string_view>

#include "common/status.h"
#include "miner/output/output_format.h"
#include "miner/run/option_table.h"
#include "miner/run/run.h"

namespace ARL {

// The command line of the miner programs, read by the option table (option_table.h).

// Parses args (the arguments after the program's name) into options, taking the options of the
// table that users (ARL::kForLodeminer or ARL::kForMpi) take (scan_arguments: "--name value",
// "--name=value", "--"); -h, -V and -q are --help, --version and --quiet, which end the parsing
// where they stand (help and version). The one operand is the dataset ("-" for standard input).
// Fails with the message of the first bad argument ("unknown option '--x'", "invalid value '2'
// for --support: a share above 0 and at most 1 is needed, such as 0.06 or 6%"), each argument
// shown escaped for a terminal, then with check_miner_options's.
[[nodiscard]] tagStatus parse_miner_options(std::span<const std::string_view> args, unsigned users,
                                            ARL::tagMinerOptions& options);

// Returns the --help text of lodeminer.
std::string miner_usage();

// Returns the request of a run that options ask for over the dataset called dataset: lodeminer's
// measures when the format needs them, the progress line unless quiet, and without --classes the
// hint of a missing default class list.
ARL::tagRunRequest miner_request(const ARL::tagMinerOptions& options, const std::string& dataset);

// Ends a run of program that options asked for over dataset with outcome: the dialogue's counts
// when it runs, the warnings of outcome after the class list's (program_warn), the rules in
// options.format on standard output (names escaped when it is a terminal), the dialogue's close.
// Fails with program_output_failure() when standard output does not take the rules.
[[nodiscard]] tagStatus miner_write_outcome(std::string_view program,
                                            const ARL::tagMinerOptions& options,
                                            const std::string& dataset,
                                            const ARL::tagRunOutcome& outcome);

}  // namespace ARL

#endif  // LODE_MINER_CLI_OPTIONS_H_
