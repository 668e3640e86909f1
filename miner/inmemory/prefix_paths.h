#ifndef LODE_MINER_INMEMORY_PREFIX_PATHS_H_
#define LODE_MINER_INMEMORY_PREFIX_PATHS_H_

#include "miner/mining/items.h"
#include "miner/mining/mining_params.h"

namespace ARL {

// Returns one pruned prefix path per distinct item of transactions, in the order of the item's
// support record (highest support first, ties by ascending item).
//
// The path of an item starts at the item's strongest node in the FP-tree of the transactions (put
// into support order first) and lists, once each, the items of the nodes met on the walk up to the
// root; at a node whose next same-item node outweighs its parent the walk steps sideways to that
// node. The walk also ends at a node it has already visited. Every non-class item x of the path is
// then tested: the classes of the path followed by x must be contained in more than
// support_ratio (kMinSupportRatio unless given) times the number of transactions, or x leaves the
// path.
//
// Holds every path at once, as its result does; fp_mine_slice folds them as they are made
// instead. Runs on a team of choose_thread_count() threads, capped by the number of items.
// REQUIRES: 0 < support_ratio <= 1.
TransactionList fp_extract_prefix_paths(TransactionList transactions, ItemList classes,
                                        double support_ratio = kMinSupportRatio);

}  // namespace ARL

#endif  // LODE_MINER_INMEMORY_PREFIX_PATHS_H_
