#ifndef LODE_MINER_MINING_CLASS_SHARES_H_
#define LODE_MINER_MINING_CLASS_SHARES_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "miner/mining/class_index.h"
#include "miner/mining/items.h"
#include "miner/mining/mining_params.h"
#include "miner/mining/slice_items.h"

namespace ARL {

// What the pruned prefix paths of one slice give the rule of one class.
struct tagClassShare {
  // The position of the class's first entry in the class list.
  std::uint32_t position = 0;
  // How many of the slice's paths hold the class.
  std::uint64_t path_count = 0;
  // When path_count is 1: that one path (a rule takes a single path as it is). Otherwise empty,
  // since a class held by several paths gets their union whatever the rest of the run holds.
  ItemList first;
  // The sorted, duplicate-free union of those paths.
  ItemList items;
};

// Returns the shares of the classes that some pruned prefix path of transactions holds, in
// ascending class position. The shares own their strings, so transactions (and the bytes their
// views point into) may go once this returns. Called from several threads at once on distinct
// slices sharing one class index.
//
// The paths are made on a team of up to `threads` threads (see fp_make_paths; 1 mines on the
// calling thread alone) and each is folded into the shares the moment it is made, so that no path
// outlives its own fold: besides the tree and the support index, the memory is one bit per
// distinct item and class held, and per member of the team working space of the size of the tree.
// The shares are the same for every team size.
// support_ratio is the pruning test's share (fp_make_path).
// REQUIRES: threads >= 1; 0 < support_ratio <= 1.
std::vector<tagClassShare> fp_mine_slice(const tagSliceItems& transactions,
                                         const tagClassIndex& classes, std::size_t threads,
                                         double support_ratio = kMinSupportRatio);

// The same for transactions already interned (intern_items); their names' bytes must outlive
// the call only.
std::vector<tagClassShare> fp_mine_slice(tagItemIds ids, const tagClassIndex& classes,
                                         std::size_t threads,
                                         double support_ratio = kMinSupportRatio);

// The same on a team of choose_thread_count() threads.
std::vector<tagClassShare> fp_mine_slice(const tagSliceItems& transactions,
                                         const tagClassIndex& classes);

// The same for transactions held as strings, on a team of choose_thread_count() threads.
std::vector<tagClassShare> fp_mine_slice(std::span<const ItemList> transactions,
                                         const tagClassIndex& classes,
                                         double support_ratio = kMinSupportRatio);

}  // namespace ARL

#endif  // LODE_MINER_MINING_CLASS_SHARES_H_
