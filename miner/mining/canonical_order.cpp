/*
 * Sorts the items inside each transaction first, because whole transactions are then compared as
 * sorted sequences, and rebuilds the flat arrays in the resulting order.
 */
#include "miner/mining/canonical_order.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace ARL {

void fp_sort_transactions(tagItemIds& ids) {
  const std::size_t count = ids.transaction_count();
  for (std::size_t j = 0; j < count; ++j) {
    const auto t = ids.transaction(j);
    std::sort(t.begin(), t.end());
  }
  // Positions are sorted because the transactions differ in length and lie end to end: items {5,
  // 2, 1} with starts {0, 2, 3} give order {1, 0}, then items {1, 2, 5} and starts {0, 1, 3}.
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&ids](std::size_t a, std::size_t b) {
    const auto ta = ids.transaction(a);
    const auto tb = ids.transaction(b);
    return std::lexicographical_compare(ta.begin(), ta.end(), tb.begin(), tb.end());
  });
  std::vector<std::uint32_t> items;
  items.reserve(ids.items.size());
  std::vector<std::size_t> starts;
  starts.reserve(ids.starts.size());
  starts.push_back(0);
  for (const std::size_t j : order) {
    const auto t = ids.transaction(j);
    items.insert(items.end(), t.begin(), t.end());
    starts.push_back(items.size());
  }
  // Replaced only after the copy, which reads the old arrays through ids.transaction.
  ids.items = std::move(items);
  ids.starts = std::move(starts);
}

void fp_sort_transactions(TransactionList& transactions) {
  std::sort(transactions.begin(), transactions.end());
}

}  // namespace ARL
