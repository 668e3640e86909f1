#ifndef LODE_MINER_INMEMORY_RULE_MINING_H_
#define LODE_MINER_INMEMORY_RULE_MINING_H_

#include <cstddef>
#include <vector>

#include "miner/mining/items.h"
#include "miner/mining/mining_params.h"

namespace ARL {

// Returns one rule per class of classes from position 1 on that some prefix path contains, in
// ascending class position. The prefix paths come from fp_extract_prefix_paths, called once on all
// transactions when there are at most kSliceSize, otherwise once per slice of kSliceSize
// (the last one possibly shorter) on a team of min(choose_thread_count(), n / kSliceSize) threads
// (run_team), each slice on one thread. A class found in one path gets that
// path as it is; a class found in several gets the sorted, duplicate-free union of them.
// params replace the slice size and the support ratio; a slice size of kWholeDataset mines all
// transactions in one call, in the order of fp_sort_transactions, so that the rules do not depend
// on the order of the transactions.
// REQUIRES: 0 < params.support_ratio <= 1.
std::vector<tagFpRule> fp_growth(TransactionList transactions, ItemList classes,
                                 const tagMiningParams& params = {});

}  // namespace ARL

#endif  // LODE_MINER_INMEMORY_RULE_MINING_H_
