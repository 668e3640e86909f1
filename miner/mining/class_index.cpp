/*
 * Indexes a class list in one pass, keeping each name's first position.
 */
#include "miner/mining/class_index.h"

namespace ARL {

tagClassIndex fp_index_classes(const ItemList& classes) {
  tagClassIndex index;
  index.first_position = decltype(index.first_position)(classes.size());
  for (std::size_t k = 0; k < classes.size(); ++k) {
    const auto position = static_cast<std::uint32_t>(k);
    // For a, b, a the third insert is refused, leaving (a, 0), (b, 1).
    if (index.first_position.try_emplace(classes[k], position).second) {
      index.distinct.emplace_back(classes[k], position);
    }
  }
  return index;
}

}  // namespace ARL
