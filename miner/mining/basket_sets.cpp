#include "miner/mining/basket_sets.h"

#include <cstdint>
#include <vector>

namespace ARL {

std::size_t fp_drop_repeated_items(tagItemIds& ids) {
  // Interning found out already in most cases, as it passes every item anyway.
  if (ids.repeat_free) return 0;
  // seen[id] is one more than the last transaction that held id: a stamp per item instead of a
  // set per transaction, so that each item is looked at once and nothing is cleared in between.
  std::vector<std::size_t> seen(ids.names.size(), 0);
  std::size_t kept = 0;
  const std::size_t transactions = ids.transaction_count();
  for (std::size_t j = 0; j < transactions; ++j) {
    const std::size_t begin = ids.starts[j];
    const std::size_t end = ids.starts[j + 1];
    ids.starts[j] = kept;
    const std::size_t stamp = j + 1;
    for (std::size_t k = begin; k < end; ++k) {
      const std::uint32_t id = ids.items[k];
      if (seen[id] == stamp) continue;
      seen[id] = stamp;
      ids.items[kept++] = id;
    }
  }
  const std::size_t dropped = ids.items.size() - kept;
  ids.starts[transactions] = kept;
  ids.items.resize(kept);
  ids.repeat_free = true;
  return dropped;
}

}  // namespace ARL
