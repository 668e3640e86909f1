#ifndef LODE_MINER_CLI_LODEMINER_H_
#define LODE_MINER_CLI_LODEMINER_H_

#include <functional>

#include "miner/run/run.h"

namespace ARL {

// Runs lodeminer on its command line (argc and argv as main has them) and returns its exit
// status: the options into a request, the dialogue when no dataset is named, the run, and the
// outcome on standard output. adjust, when set, changes the run's settings after the command line
// made them: a test build sets there what no option does (the progress line's delay, the order
// lines' piece size).
int lodeminer_main(int argc, char** argv,
                   const std::function<void(ARL::tagRunSettings&)>& adjust = {});

}  // namespace ARL

#endif  // LODE_MINER_CLI_LODEMINER_H_
