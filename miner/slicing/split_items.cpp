/*
 * Keeps transactions as one string of bytes with two levels of running ends: item ends count
 * bytes, transaction ends count items. Items are added first and then closed by
 * split_end_transaction; views and range copies find each start in the end before it.
 */
#include "miner/slicing/split_items.h"

namespace ARL {

void split_add_item(tagSplitItems& split, std::string_view item) {
  if (item.empty()) return;
  split.bytes.append(item);
  split.item_ends.push_back(split.bytes.size());
}

void split_end_transaction(tagSplitItems& split) {
  split.transaction_ends.push_back(split.item_ends.size());
}

void split_clear(tagSplitItems& split) {
  split.bytes.clear();
  split.item_ends.clear();
  split.transaction_ends.clear();
}

tagSliceItems view_split_items(const tagSplitItems& split) {
  tagSliceItems slice;
  slice.items.reserve(split.item_ends.size());
  std::size_t start = 0;
  for (const std::size_t end : split.item_ends) {
    slice.items.emplace_back(split.bytes.data() + start, end - start);
    start = end;
  }
  slice.starts.reserve(split.transaction_ends.size() + 1);
  slice.starts.insert(slice.starts.end(), split.transaction_ends.begin(),
                      split.transaction_ends.end());
  return slice;
}

void split_append_transactions(const tagSplitItems& from, std::size_t first, std::size_t count,
                               tagSplitItems& to) {
  // With first and count both 0, the index first + count - 1 below would wrap around.
  if (count == 0) return;
  const std::size_t item_begin = first == 0 ? 0 : from.transaction_ends[first - 1];
  const std::size_t item_end = from.transaction_ends[first + count - 1];
  const std::size_t byte_begin = item_begin == 0 ? 0 : from.item_ends[item_begin - 1];
  const std::size_t byte_end = item_end == 0 ? 0 : from.item_ends[item_end - 1];
  const std::size_t to_items = to.item_ends.size();
  // The subtraction may wrap, and the addition below wraps back: with 3 bytes in to and byte_begin
  // 10, an item end of 12 becomes 5.
  const std::size_t shift = to.bytes.size() - byte_begin;
  to.bytes.append(from.bytes, byte_begin, byte_end - byte_begin);
  // Sized first and written in place, so that the loops vectorize.
  to.item_ends.resize(to_items + item_end - item_begin);
  std::size_t* const item_out = to.item_ends.data() + to_items;
  for (std::size_t i = item_begin; i < item_end; ++i) {
    item_out[i - item_begin] = from.item_ends[i] + shift;
  }
  const std::size_t to_transactions = to.transaction_ends.size();
  to.transaction_ends.resize(to_transactions + count);
  std::size_t* const transaction_out = to.transaction_ends.data() + to_transactions;
  for (std::size_t j = 0; j < count; ++j) {
    // Rebased from from's items to to's: with item_begin 4 and to_items 10, an end of 7 becomes
    // 13.
    transaction_out[j] = from.transaction_ends[first + j] - item_begin + to_items;
  }
}

}  // namespace ARL
