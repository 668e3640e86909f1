#ifndef LODE_MINER_MINING_SLICE_ITEMS_H_
#define LODE_MINER_MINING_SLICE_ITEMS_H_

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "miner/mining/items.h"

namespace ARL {

// The transactions of one mining call as views of their item names, one flat list: transaction j
// holds items[starts[j]] up to, not including, items[starts[j + 1]]. The views point into bytes
// that the caller keeps for as long as the slice and what is mined from it are used: a slice's
// text as read from the dataset, or the strings of a TransactionList.
struct tagSliceItems {
  std::vector<std::string_view> items;
  // One element more than there are transactions; starts with 0.
  std::vector<std::size_t> starts{0};

  std::size_t transaction_count() const { return starts.size() - 1; }
  std::span<const std::string_view> transaction(std::size_t j) const {
    return {items.data() + starts[j], items.data() + starts[j + 1]};
  }
};

// Returns views of the items of transactions, in order.
tagSliceItems view_slice_items(std::span<const ItemList> transactions);

}  // namespace ARL

#endif  // LODE_MINER_MINING_SLICE_ITEMS_H_
