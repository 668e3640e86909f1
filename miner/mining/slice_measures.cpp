#include "miner/mining/slice_measures.h"

#include <algorithm>

#include "miner/mining/item_ids.h"

namespace ARL {

tagSliceMeasures fp_count_slice_measures(const tagSliceItems& transactions,
                                         const tagClassIndex& classes) {
  const tagItemIds ids = intern_items(transactions);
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

  // Each transaction once per item: its distinct ids, then one pair per class and item of them.
  // The pairs of a slice are few enough (classes per transaction times its length) to be listed
  // and counted by sorting, which keeps the result in a fixed order.
  std::vector<std::uint32_t> seen_in(items, kNoId);
  std::vector<std::uint32_t> distinct;
  std::vector<std::uint64_t> keys;
  for (std::size_t j = 0; j < ids.transaction_count(); ++j) {
    const auto tj = static_cast<std::uint32_t>(j);
    distinct.clear();
    for (const std::uint32_t x : ids.transaction(j)) {
      if (seen_in[x] == tj) continue;
      seen_in[x] = tj;
      distinct.push_back(x);
      ++measures.holding[x];
    }
    for (const std::uint32_t c : distinct) {
      if (is_class[c] == 0) continue;
      for (const std::uint32_t x : distinct) keys.push_back(std::uint64_t{c} << 32 | x);
    }
  }
  std::sort(keys.begin(), keys.end());
  for (std::size_t k = 0; k < keys.size();) {
    std::size_t end = k + 1;
    while (end < keys.size() && keys[end] == keys[k]) ++end;
    measures.pairs.push_back({static_cast<std::uint32_t>(keys[k] >> 32),
                              static_cast<std::uint32_t>(keys[k] & 0xffffffffu), end - k});
    k = end;
  }
  measures.names.assign(ids.names.begin(), ids.names.end());
  return measures;
}

}  // namespace ARL
