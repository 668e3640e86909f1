#ifndef LODE_TESTS_REFERENCE_RULE_MINING_H_
#define LODE_TESTS_REFERENCE_RULE_MINING_H_

#include <cstddef>
#include <vector>

#include "miner/mining/items.h"

namespace reference::ARL {

// Datasets of more than this many transactions are mined in slices of this size.
inline constexpr std::size_t kSliceSize = 1000;

// Returns one rule per class of classes from position 1 on that some prefix path contains, in
// ascending class position. The prefix paths come from fp_extract_prefix_paths, called once on all
// transactions when there are at most kSliceSize, otherwise once per slice of kSliceSize
// (the last one possibly shorter) on an OpenMP team of min(maximum threads, n / kSliceSize)
// threads; that team size stays set for the rest of the run. A class found in one path gets that
// path as it is; a class found in several gets the sorted, duplicate-free union of them.
std::vector<::ARL::tagFpRule> fp_growth(::ARL::TransactionList transactions,
                                        ::ARL::ItemList classes);

}  // namespace reference::ARL

#endif  // LODE_TESTS_REFERENCE_RULE_MINING_H_
