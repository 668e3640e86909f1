#include "miner/inmemory/item_list.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>

namespace utils {

using ARL::ItemList;

namespace {

// Past this many items in the list searched, a hash set beats scanning it once per element.
constexpr std::size_t kScanLimit = 16;

ItemList sorted_distinct(const ItemList& list) {
  ItemList sorted = list;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return sorted;
}

}  // namespace

ItemList union_vec(const ItemList& first, const ItemList& second) {
  ItemList result;
  if (second.size() <= kScanLimit) {
    for (const std::string& x : first) {
      if (std::find(second.begin(), second.end(), x) != second.end()) result.push_back(x);
    }
    return result;
  }
  const std::unordered_set<std::string_view> members(second.begin(), second.end());
  for (const std::string& x : first) {
    if (members.contains(x)) result.push_back(x);
  }
  return result;
}

// The items in exactly one of the lists are the symmetric difference of their sorted sets.
ItemList intersect_vec(const ItemList& first, const ItemList& second) {
  const ItemList a = sorted_distinct(first);
  const ItemList b = sorted_distinct(second);
  ItemList result;
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
  return result;
}

ItemList merge_vec(const ItemList& first, const ItemList& second) {
  const ItemList a = sorted_distinct(first);
  const ItemList b = sorted_distinct(second);
  ItemList result;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
  return result;
}

}  // namespace utils
