#include "miner/mining/slice_measures.h"

#include <algorithm>
#include <span>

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
  // Without a branch per item: an item seen before in the transaction is written past the end of
  // the lists and not counted.
  std::vector<std::uint32_t> seen_in(items, kNoId);
  std::vector<std::uint32_t> distinct;
  std::vector<std::uint32_t> rows;
  std::uint32_t* const seen = seen_in.data();
  std::uint64_t* const holding = measures.holding.data();
  const std::uint32_t* const row_at = row_of.data();
  for (std::size_t j = 0; j < ids.transaction_count(); ++j) {
    const auto tj = static_cast<std::uint32_t>(j);
    const std::span<const std::uint32_t> t = ids.transaction(j);
    if (distinct.size() < t.size()) {
      distinct.resize(t.size());
      rows.resize(t.size());
    }
    std::size_t distinct_count = 0;
    std::size_t row_count = 0;
    for (const std::uint32_t x : t) {
      const std::size_t fresh = seen[x] != tj ? 1 : 0;
      seen[x] = tj;
      distinct[distinct_count] = x;
      distinct_count += fresh;
      holding[x] += fresh;
      rows[row_count] = row_at[x];
      row_count += row_at[x] != kNoId ? fresh : 0;
    }
    for (std::size_t r = 0; r < row_count; ++r) {
      std::uint64_t* row = &counts[rows[r] * items];
      for (std::size_t k = 0; k < distinct_count; ++k) ++row[distinct[k]];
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
