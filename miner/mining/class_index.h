#ifndef LODE_MINER_MINING_CLASS_INDEX_H_
#define LODE_MINER_MINING_CLASS_INDEX_H_

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "miner/mining/flat_map.h"
#include "miner/mining/item_ids.h"
#include "miner/mining/items.h"

namespace ARL {

// The class list made ready for many mining calls: each distinct class with the position of its
// first entry. The views point into the class list, which must outlive the index.
struct tagClassIndex {
  tagFlatMap<std::string_view, tagNameHash> first_position{0};
  // The same pairs (class, position of its first entry) in class-list order.
  std::vector<std::pair<std::string_view, std::uint32_t>> distinct;
};

// Returns the index of classes. Read-only afterwards, so calls on many threads may share it.
tagClassIndex fp_index_classes(const ItemList& classes);

}  // namespace ARL

#endif  // LODE_MINER_MINING_CLASS_INDEX_H_
