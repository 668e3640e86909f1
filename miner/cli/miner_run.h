#ifndef LODE_MINER_CLI_MINER_RUN_H_
#define LODE_MINER_CLI_MINER_RUN_H_

#include <string>
#include <string_view>
#include <vector>

#include "miner/cli/options.h"
#include "miner/mining/items.h"
#include "miner/pipeline/stream_run.h"

// The steps of a lodeminer run that every front end takes alike (the program, the Python
// module): what the streaming run is asked for, and what is said after it.

// Returns the streaming run's options for options: the slice size and support, the threads, the
// measures when the output needs them (miner_needs_measures), and a look for near class names
// unless quiet. The progress line stays off.
ARL::tagStreamOptions miner_stream_options(const tagMinerOptions& options);

// Returns the warnings after a run with options over classes that gave mined, whose rules are
// rules (fp_fold_rules): run_warnings with the run's facts; none when options.quiet.
std::vector<std::string> miner_run_warnings(const tagMinerOptions& options, const ItemList& classes,
                                            const ARL::tagStreamResult& mined,
                                            const std::vector<tagFpRule>& rules);

// Prints each of warnings on standard error as a warning of program (program_warn), unless
// options.quiet.
void miner_warn(std::string_view program, const tagMinerOptions& options,
                const std::vector<std::string>& warnings);

#endif  // LODE_MINER_CLI_MINER_RUN_H_
