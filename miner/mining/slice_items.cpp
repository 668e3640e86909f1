/*
 * Flattens separate item lists into one run of views with offsets, copying no item text.
 */
#include "miner/mining/slice_items.h"

namespace ARL {

tagSliceItems view_slice_items(std::span<const ItemList> transactions) {
  tagSliceItems slice;
  std::size_t total = 0;
  for (const ItemList& t : transactions) total += t.size();
  slice.items.reserve(total);
  slice.starts.reserve(transactions.size() + 1);
  for (const ItemList& t : transactions) {
    slice.items.insert(slice.items.end(), t.begin(), t.end());
    // Lists of 2, 0 and 3 items give starts 0, 2, 2, 5.
    slice.starts.push_back(slice.items.size());
  }
  return slice;
}

}  // namespace ARL
