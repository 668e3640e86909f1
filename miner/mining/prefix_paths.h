#ifndef LODE_MINER_MINING_PREFIX_PATHS_H_
#define LODE_MINER_MINING_PREFIX_PATHS_H_

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "miner/mining/flat_map.h"
#include "miner/mining/item_ids.h"
#include "miner/mining/items.h"
#include "miner/mining/mining_params.h"
#include "miner/mining/slice_items.h"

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
// instead. Runs on a team of the OpenMP maximum number of threads (one thread inside an OpenMP
// region), capped by the number of items.
// REQUIRES: 0 < support_ratio <= 1.
TransactionList fp_extract_prefix_paths(TransactionList transactions, ItemList classes,
                                        double support_ratio = kMinSupportRatio);

// The class list made ready for many mining calls: each distinct class with the position of its
// first entry. The views point into the class list, which must outlive the index.
struct tagClassIndex {
  tagFlatMap<std::string_view, tagNameHash> first_position{0};
  // The same pairs (class, position of its first entry) in class-list order.
  std::vector<std::pair<std::string_view, std::uint32_t>> distinct;
};

// Returns the index of classes. Read-only afterwards, so calls on many threads may share it.
tagClassIndex fp_index_classes(const ItemList& classes);

}  // namespace ARL

#endif  // LODE_MINER_MINING_PREFIX_PATHS_H_
