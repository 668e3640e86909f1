#ifndef LODE_MINER_MINING_NEAR_CLASSES_H_
#define LODE_MINER_MINING_NEAR_CLASSES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "miner/mining/class_index.h"
#include "miner/mining/flat_map.h"
#include "miner/mining/item_ids.h"
#include "miner/mining/items.h"
#include "miner/mining/slice_items.h"

namespace ARL {

// Returns name without the blanks and tabs at its ends and with ASCII letters in lower case: the
// form in which a class name typed with a stray blank or in another case still meets its item.
std::string fp_loose_name(std::string_view name);

// The classes by their loose names, for finding the items that a class name nearly matches.
struct tagNearIndex {
  // The loose names; the map's views point into them.
  std::vector<std::string> loose;
  // Loose name -> number of its list below.
  tagFlatMap<std::string_view, tagNameHash> by_loose{0};
  // Per loose name: the positions of the first entries of the classes that have it.
  std::vector<std::vector<std::uint32_t>> positions;
};

// Returns the index of the distinct classes of classes.
tagNearIndex fp_index_near_classes(const tagClassIndex& classes);

// A class name and an item that differ but have the same loose name.
struct tagNearMatch {
  // The position of the class's first entry in the class list.
  std::uint32_t position = 0;
  std::string item;
};

// Returns, for every class of index, the least item of transactions (in item order) that has the
// class's loose name and is not the class itself, in ascending position. Only the distinct items
// are looked at, so that a slice costs a look-up per item, not per occurrence.
// Called from several threads at once on distinct slices sharing one index.
std::vector<tagNearMatch> fp_find_near_classes(const tagItemIds& transactions,
                                               const tagNearIndex& index, const ItemList& classes);

}  // namespace ARL

#endif  // LODE_MINER_MINING_NEAR_CLASSES_H_
