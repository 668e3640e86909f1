#ifndef LODE_MINER_MINING_CLASS_SHARES_H_
#define LODE_MINER_MINING_CLASS_SHARES_H_

#include <cstdint>
#include <span>
#include <vector>

#include "miner/mining/items.h"
#include "miner/mining/prefix_paths.h"
#include "miner/mining/slice_items.h"

namespace ARL {

// What the pruned prefix paths of one slice give the rule of one class.
struct tagClassShare {
  // The position of the class's first entry in the class list.
  std::uint32_t position = 0;
  // How many of the slice's paths hold the class.
  std::uint64_t path_count = 0;
  // The first of those paths, in the order fp_extract_prefix_paths returns them.
  ItemList first;
  // The sorted, duplicate-free union of those paths.
  ItemList items;
};

// Returns the shares of the classes that some pruned prefix path of transactions holds, in
// ascending class position. The shares own their strings, so transactions (and the bytes their
// views point into) may go once this returns. Called from several threads at once on distinct
// slices sharing one class index.
// support_ratio is the pruning test's share (prefix_paths.h).
std::vector<tagClassShare> fp_mine_slice(const tagSliceItems& transactions,
                                         const tagClassIndex& classes,
                                         double support_ratio = kMinSupportRatio);

// The same for transactions held as strings.
std::vector<tagClassShare> fp_mine_slice(std::span<const ItemList> transactions,
                                         const tagClassIndex& classes,
                                         double support_ratio = kMinSupportRatio);

}  // namespace ARL

#endif  // LODE_MINER_MINING_CLASS_SHARES_H_
