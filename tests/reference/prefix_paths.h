#ifndef LODE_TESTS_REFERENCE_PREFIX_PATHS_H_
#define LODE_TESTS_REFERENCE_PREFIX_PATHS_H_

#include "miner/mining/items.h"

namespace reference::ARL {

// An item that is not a class stays on a path only when the path's classes together with it are
// contained in more than this share of the transactions of the call.
inline constexpr double kMinSupportRatio = 0.06;

// Returns one pruned prefix path per distinct item of transactions, in the order of the item's
// support record (highest support first, ties by ascending item).
//
// The path of an item starts at the item's strongest node in the FP-tree of the transactions (put
// into support order first) and lists, once each, the items of the nodes met on the walk up to the
// root; at a node whose next same-item node outweighs its parent the walk steps sideways to that
// node. The walk also ends at a node it has already visited. Every non-class item x of the path is
// then tested: the classes of the path followed by x must be contained in more than
// kMinSupportRatio times the number of transactions, or x leaves the path.
//
// Runs an OpenMP loop over the items with a nested loop over the tests of one path.
::ARL::TransactionList fp_extract_prefix_paths(::ARL::TransactionList transactions,
                                               ::ARL::ItemList classes);

}  // namespace reference::ARL

#endif  // LODE_TESTS_REFERENCE_PREFIX_PATHS_H_
