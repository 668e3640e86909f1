#include "miner/slicing/split_items.h"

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
