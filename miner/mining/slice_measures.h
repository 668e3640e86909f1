#ifndef LODE_MINER_MINING_SLICE_MEASURES_H_
#define LODE_MINER_MINING_SLICE_MEASURES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "miner/mining/class_index.h"
#include "miner/mining/item_ids.h"

namespace ARL {

// How often a class and an item occur in the same transactions of one slice.
struct tagPairCount {
  // Indices into the slice's names: the class, then the item.
  std::uint32_t class_name = 0;
  std::uint32_t item = 0;
  // Transactions of the slice that hold both.
  std::uint64_t count = 0;
};

// The counts of one slice from which the measures of any rule follow once all slices are folded:
// which rule items those will be is known only at the end, so every pair is counted.
struct tagSliceMeasures {
  std::uint64_t transactions = 0;
  // The distinct items of the slice, ascending, each with the transactions that hold it.
  std::vector<std::string> names;
  std::vector<std::uint64_t> holding;
  // Every (class, item) that share a transaction, the class itself among the items, ascending by
  // class and then item.
  std::vector<tagPairCount> pairs;
};

// Returns the counts of transactions, every transaction counted once per item however often it
// repeats the item. Called from several threads at once on distinct slices sharing one index.
// Memory: one count per class held and distinct item of the slice.
tagSliceMeasures fp_count_slice_measures(const tagItemIds& transactions,
                                         const tagClassIndex& classes);

}  // namespace ARL

#endif  // LODE_MINER_MINING_SLICE_MEASURES_H_
