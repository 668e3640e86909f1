/*
 * Sorts transactions by their item sequences, either into a new slice by way of sorted indices or
 * in place.
 */
#include "miner/mining/canonical_order.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace ARL {

tagSliceItems fp_sort_transactions(const tagSliceItems& transactions) {
  // Indices are sorted because the runs differ in length and cannot be swapped in the flat array:
  // {b}, {a, c}, {a} gives the order 2, 1, 0.
  std::vector<std::size_t> order(transactions.transaction_count());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&transactions](std::size_t a, std::size_t b) {
    const auto ta = transactions.transaction(a);
    const auto tb = transactions.transaction(b);
    return std::lexicographical_compare(ta.begin(), ta.end(), tb.begin(), tb.end());
  });
  tagSliceItems sorted;
  sorted.items.reserve(transactions.items.size());
  sorted.starts.reserve(transactions.starts.size());
  for (const std::size_t j : order) {
    const auto t = transactions.transaction(j);
    sorted.items.insert(sorted.items.end(), t.begin(), t.end());
    // The end of this transaction is the start of the next; an empty one repeats the previous
    // value.
    sorted.starts.push_back(sorted.items.size());
  }
  return sorted;
}

void fp_sort_transactions(TransactionList& transactions) {
  std::sort(transactions.begin(), transactions.end());
}

}  // namespace ARL
