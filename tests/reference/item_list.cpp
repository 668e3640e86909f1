/*
 * Set-like operations on item lists, built from a linear membership test and a sorted,
 * duplicate-free concatenation. Filtering keeps the caller's order and repeats, while the other
 * two results come out sorted.
 */
#include "tests/reference/item_list.h"

#include <algorithm>
#include <execution>

namespace reference::utils {

using ::ARL::ItemList;

namespace {

ItemList sorted_distinct_concat(const ItemList& first, const ItemList& second) {
  ItemList all;
  all.reserve(first.size() + second.size());
  all.insert(all.end(), first.begin(), first.end());
  all.insert(all.end(), second.begin(), second.end());
  std::sort(std::execution::par_unseq, all.begin(), all.end());
  // Relies on the sort above, since unique only collapses neighbours.
  all.erase(std::unique(std::execution::par_unseq, all.begin(), all.end()), all.end());
  return all;
}

bool contains(const ItemList& list, const std::string& item) {
  return std::find(std::execution::par_unseq, list.begin(), list.end(), item) != list.end();
}

}  // namespace

ItemList union_vec(const ItemList& first, const ItemList& second) {
  ItemList result;
  for (const std::string& x : first) {
    if (contains(second, x)) result.push_back(x);
  }
  return result;
}

ItemList intersect_vec(const ItemList& first, const ItemList& second) {
  // Whatever is in both lists shows up in common, so one lookup there settles each item: [b, a, b]
  // and [b, c] give common [b, b], candidates [a, b, c] and the result [a, c].
  const ItemList common = union_vec(first, second);
  ItemList result;
  for (std::string& x : sorted_distinct_concat(first, second)) {
    if (!contains(common, x)) result.push_back(std::move(x));
  }
  return result;
}

ItemList merge_vec(const ItemList& first, const ItemList& second) {
  return sorted_distinct_concat(first, second);
}

}  // namespace reference::utils
