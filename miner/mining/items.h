#ifndef LODE_MINER_MINING_ITEMS_H_
#define LODE_MINER_MINING_ITEMS_H_

#include <string>
#include <vector>

namespace ARL {

// An item is a class name or an entity name, compared byte for byte. An item list keeps its order
// and may repeat an item; a transaction and the class list are item lists.
using ItemList = std::vector<std::string>;

// A list of transactions, as read from a dataset file or handed to one mining call.
using TransactionList = std::vector<ItemList>;

// A mined rule: a class and the items that go with it.
struct tagFpRule {
  std::string item;
  ItemList items;
};

// The item of the FP-tree's root; the upward walk of the prefix-path extraction ends at it.
inline constexpr const char* kRootItem = "null";

}  // namespace ARL

#endif  // LODE_MINER_MINING_ITEMS_H_
