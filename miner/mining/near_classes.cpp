/*
 * Finds items that differ from a class name only in ASCII letter case or in blanks and tabs at the
 * ends. Indexing groups the distinct classes by loose name, as positions in the class list; the
 * search loosens each distinct item and looks up its group. The search only reads the index.
 */
#include "miner/mining/near_classes.h"

#include <algorithm>

namespace ARL {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Replaces what out held, so a caller can reuse one string; a name of blanks alone leaves it
// empty.
void loosen_into(std::string_view name, std::string& out) {
  std::size_t begin = 0;
  std::size_t end = name.size();
  while (begin < end && is_blank(name[begin])) ++begin;
  while (end > begin && is_blank(name[end - 1])) --end;
  out.clear();
  for (std::size_t i = begin; i < end; ++i) out.push_back(ascii_lower(name[i]));
}

}  // namespace

std::string fp_loose_name(std::string_view name) {
  std::string out;
  loosen_into(name, out);
  return out;
}

tagNearIndex fp_index_near_classes(const tagClassIndex& classes) {
  tagNearIndex index;
  // Room for every name at once: the map holds views of the strings, which must not move.
  index.loose.reserve(classes.distinct.size());
  index.by_loose = decltype(index.by_loose)(classes.distinct.size());
  for (const auto& [name, position] : classes.distinct) {
    std::string loose = fp_loose_name(name);
    std::uint32_t number = index.by_loose.find(loose);
    if (number == decltype(index.by_loose)::kEmpty) {
      number = static_cast<std::uint32_t>(index.positions.size());
      index.loose.push_back(std::move(loose));
      index.positions.emplace_back();
      // The key views the stored string, as the local one ends with this pass.
      index.by_loose.try_emplace(index.loose.back(), number);
    }
    index.positions[number].push_back(position);
  }
  return index;
}

std::vector<tagNearMatch> fp_find_near_classes(const tagItemIds& transactions,
                                               const tagNearIndex& index, const ItemList& classes) {
  std::vector<tagNearMatch> matches;
  if (index.positions.empty()) return matches;
  std::vector<char> found(classes.size(), 0);
  std::string loose;
  for (const std::string_view item : transactions.names) {
    loosen_into(item, loose);
    const std::uint32_t number = index.by_loose.find(loose);
    if (number == decltype(index.by_loose)::kEmpty) continue;
    for (const std::uint32_t position : index.positions[number]) {
      // Names ascend, so the first differing item is the least: class "Car" with items "CAR",
      // "Car" and "car" keeps "CAR".
      if (found[position] != 0 || classes[position] == item) continue;
      found[position] = 1;
      matches.push_back({position, std::string(item)});
    }
  }
  // Matches arrive in item order; found admits each position once, so no ties arise.
  std::sort(matches.begin(), matches.end(),
            [](const tagNearMatch& a, const tagNearMatch& b) { return a.position < b.position; });
  return matches;
}

}  // namespace ARL
