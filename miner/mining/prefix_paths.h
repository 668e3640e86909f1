#ifndef LODE_MINER_MINING_PREFIX_PATHS_H_
#define LODE_MINER_MINING_PREFIX_PATHS_H_

#include <cstdint>
#include <span>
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
// Runs an OpenMP loop over the items (on the calling thread alone for a few items).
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

// The prefix paths of one mining call with items as ids: id i is the item names[i], and ids
// compare like their items.
struct tagIdPaths {
  // The distinct items of the transactions, ascending; the views point into the transactions.
  std::vector<std::string_view> names;
  // is_class[id]: whether the item is in the class list.
  std::vector<char> is_class;
  // The pruned paths, in the order fp_extract_prefix_paths returns them.
  std::vector<std::vector<std::uint32_t>> paths;
};

// Returns what fp_extract_prefix_paths returns for a copy of transactions, with ids for items.
// The result's names are the views of transactions, whose bytes must outlive it.
//
// Memory: besides the tree, one bit per distinct item and transaction, for the support tests.
// Runs the OpenMP loop over the items; called from the threads of fp_growth's slice team.
// REQUIRES: 0 < support_ratio <= 1.
tagIdPaths fp_extract_id_paths(const tagSliceItems& transactions, const tagClassIndex& classes,
                               double support_ratio = kMinSupportRatio);

// The same for transactions held as strings; the result refers to those strings.
tagIdPaths fp_extract_id_paths(std::span<const ItemList> transactions, const tagClassIndex& classes,
                               double support_ratio = kMinSupportRatio);

}  // namespace ARL

#endif  // LODE_MINER_MINING_PREFIX_PATHS_H_
