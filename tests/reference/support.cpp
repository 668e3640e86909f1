#include "tests/reference/support.h"

#include <algorithm>
#include <execution>
#include <utility>

namespace reference::ARL {

using ::ARL::ItemList;
using ::ARL::TransactionList;

namespace {

// Ranks records by count, highest first; the stable sort keeps the given order among equal
// counts, so the ranking is the same on every run and thread count.
void rank_by_count(SupportList& records) {
  std::stable_sort(
      std::execution::par_unseq, records.begin(), records.end(),
      [](const tagFpSuppCount& a, const tagFpSuppCount& b) { return a.count > b.count; });
}

}  // namespace

SupportList fp_get_supp_count(ItemList items, const TransactionList& transactions) {
  SupportList supports;
  supports.reserve(items.size());
  for (std::string& x : items) {
    std::uint64_t total = 0;
    for (const ItemList& t : transactions) {
      total +=
          static_cast<std::uint64_t>(std::count(std::execution::par_unseq, t.begin(), t.end(), x));
    }
    supports.push_back({total, std::move(x)});
  }
  rank_by_count(supports);
  return supports;
}

void fp_convert_stream(SupportList supports, TransactionList& transactions,
                       const ItemList& classes) {
  SupportList class_records;
  for (const std::string& k : classes) {
    const auto found = std::find_if(std::execution::par_unseq, supports.begin(), supports.end(),
                                    [&k](const tagFpSuppCount& r) { return r.item == k; });
    if (found == supports.end()) continue;
    class_records.push_back(*found);
    supports.erase(found);
  }
  rank_by_count(class_records);
  supports.insert(supports.begin(), std::make_move_iterator(class_records.begin()),
                  std::make_move_iterator(class_records.end()));

  for (ItemList& t : transactions) {
    std::size_t fill = 0;
    for (const tagFpSuppCount& r : supports) {
      const auto found = std::find(std::execution::par_unseq, t.begin(), t.end(), r.item);
      if (found == t.end()) continue;
      // With repeated records the fill position can pass the end; nothing is left to place then.
      if (fill >= t.size()) break;
      const auto at = static_cast<std::size_t>(found - t.begin());
      if (at != fill) std::swap(t[at], t[fill]);
      ++fill;
    }
  }
}

}  // namespace reference::ARL
