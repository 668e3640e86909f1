#ifndef LODE_MINER_MINING_ID_TREE_H_
#define LODE_MINER_MINING_ID_TREE_H_

#include <cstdint>
#include <vector>

#include "miner/mining/item_ids.h"

namespace ARL {

// The FP-tree of interned transactions, one array per field; node i of every array is the node
// that fp_build_tree makes at index i.
struct tagIdTree {
  std::vector<std::uint64_t> count;
  // The root carries the id of "null" (kNoId when no transaction holds that item).
  std::vector<std::uint32_t> item;
  // kNoId for the root.
  std::vector<std::uint32_t> parent;
  // The next node by index with an equal item, or kNoId.
  std::vector<std::uint32_t> next;
};

// Returns the tree that fp_build_tree makes of the transactions of ids, in one pass over them.
tagIdTree fp_build_id_tree(const tagItemIds& ids);

}  // namespace ARL

#endif  // LODE_MINER_MINING_ID_TREE_H_
