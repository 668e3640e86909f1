#ifndef LODE_MINER_FOLD_SHARE_FOLD_H_
#define LODE_MINER_FOLD_SHARE_FOLD_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "miner/mining/class_shares.h"
#include "miner/mining/items.h"

namespace ARL {

// The shares of one class folded over a run of consecutive slices.
struct tagClassFold {
  std::uint64_t path_count = 0;
  // The first path that holds the class, from the earliest slice where one does.
  ItemList first;
  // The sorted, duplicate-free union of every path that holds the class.
  ItemList items;
};

// The class shares of a run of consecutive slices, one entry per class-list position (only the
// position of a class's first entry is ever filled).
struct tagShareFold {
  std::vector<tagClassFold> classes;
};

// Returns the fold of no slice for a class list of class_count entries.
tagShareFold fp_start_fold(std::size_t class_count);

// Folds the shares of the slice that follows the slices already in fold.
// REQUIRES: every share's position is below the fold's class count.
void fp_fold_slice(tagShareFold& fold, std::vector<tagClassShare> shares);

// Folds later, the fold of the slices that follow those of fold, into fold. Folding is
// associative: folding slices one by one or folding the folds of consecutive runs gives the same.
// REQUIRES: both folds are for the same class count.
void fp_fold_merge(tagShareFold& fold, tagShareFold later);

// Returns one rule per entry of classes from position 1 on (from 0 on when the list has no base
// class, !has_base) whose class some path holds, in ascending position: the single path as it
// is, or the sorted, duplicate-free union of several. An entry that repeats a class gets the
// rule of the class's first entry.
std::vector<tagFpRule> fp_fold_rules(const tagShareFold& fold, const ItemList& classes,
                                     bool has_base = true);

}  // namespace ARL

#endif  // LODE_MINER_FOLD_SHARE_FOLD_H_
