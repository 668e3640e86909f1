#include "miner/mining/slice_measures.h"

#include <algorithm>

#include "miner/mining/item_ids.h"

namespace ARL {

tagSliceMeasures fp_count_slice_measures(const tagItemIds& ids, const tagClassIndex& classes) {
  const std::size_t items = ids.names.size();
  tagSliceMeasures measures;
  measures.transactions = ids.transaction_count();
  measures.holding.assign(items, 0);
  std::vector<char> is_class(items, 0);
  for (std::uint32_t id = 0; id < items; ++id) {
    is_class[id] =
        classes.first_position.find(ids.names[id]) != decltype(classes.first_position)::kEmpty ? 1
                                                                                               : 0;
  }

  // The classes held here, each with a row of counts over the slice's items: a slice holds few
  // classes, so the rows are small and every pair is one increment.
  std::vector<std::uint32_t> row_of(items, kNoId);
  std::vector<std::uint32_t> row_class;
  for (std::uint32_t id = 0; id < items; ++id) {
    if (is_class[id] == 0) continue;
    row_of[id] = static_cast<std::uint32_t>(row_class.size());
    row_class.push_back(id);
  }
  std::vector<std::uint64_t> counts(row_class.size() * items, 0);

  // Each transaction once per item: its distinct ids, then one count per class and item of them.
  std::vector<std::uint32_t> seen_in(items, kNoId);
  std::vector<std::uint32_t> distinct;
  std::vector<std::uint32_t> rows;
  for (std::size_t j = 0; j < ids.transaction_count(); ++j) {
    const auto tj = static_cast<std::uint32_t>(j);
    distinct.clear();
    rows.clear();
    for (const std::uint32_t x : ids.transaction(j)) {
      if (seen_in[x] == tj) continue;
      seen_in[x] = tj;
      distinct.push_back(x);
      ++measures.holding[x];
      if (row_of[x] != kNoId) rows.push_back(row_of[x]);
    }
    for (const std::uint32_t r : rows) {
      std::uint64_t* row = &counts[r * items];
      for (const std::uint32_t x : distinct) ++row[x];
    }
  }
  // Rows in class order: ids sort like their items, and so do the classes' ids.
  for (std::size_t r = 0; r < row_class.size(); ++r) {
    const std::uint64_t* row = &counts[r * items];
    for (std::uint32_t x = 0; x < items; ++x) {
      if (row[x] != 0) measures.pairs.push_back({row_class[r], x, row[x]});
    }
  }
  measures.names.assign(ids.names.begin(), ids.names.end());
  return measures;
}

}  // namespace ARL
