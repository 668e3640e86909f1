#include "miner/mining/item_ids.h"

#include <algorithm>

#include "miner/mining/flat_map.h"

tagItemIds intern_items(std::span<const ItemList> transactions) {
  return intern_items(view_slice_items(transactions));
}

tagItemIds intern_items(const tagSliceItems& transactions) {
  tagItemIds ids;
  const std::size_t total = transactions.items.size();
  const std::size_t count = transactions.transaction_count();
  ids.items.reserve(total);
  ids.starts.reserve(count + 1);

  // First pass: ids in order of first appearance, later renumbered into item order.
  tagFlatMap<std::string_view, tagNameHash> first_ids(std::min<std::size_t>(total, 1 << 12));
  ids.starts.push_back(0);
  for (std::size_t j = 0; j < count; ++j) {
    for (const std::string_view x : transactions.transaction(j)) {
      const auto [id, added] =
          first_ids.try_emplace(x, static_cast<std::uint32_t>(ids.names.size()));
      if (added) ids.names.push_back(x);
      ids.items.push_back(id);
    }
    ids.starts.push_back(ids.items.size());
  }

  std::vector<std::uint32_t> by_name(ids.names.size());
  for (std::uint32_t i = 0; i < by_name.size(); ++i) by_name[i] = i;
  std::sort(by_name.begin(), by_name.end(),
            [&ids](std::uint32_t a, std::uint32_t b) { return ids.names[a] < ids.names[b]; });
  std::vector<std::uint32_t> renumber(by_name.size());
  std::vector<std::string_view> sorted(by_name.size());
  for (std::uint32_t i = 0; i < by_name.size(); ++i) {
    renumber[by_name[i]] = i;
    sorted[i] = ids.names[by_name[i]];
  }
  ids.names = std::move(sorted);
  for (std::uint32_t& x : ids.items) x = renumber[x];
  ids.null_id = find_id(ids, ARL::kRootItem);
  return ids;
}

std::uint32_t find_id(const tagItemIds& ids, std::string_view item) {
  const auto at = std::lower_bound(ids.names.begin(), ids.names.end(), item);
  if (at == ids.names.end() || *at != item) return kNoId;
  return static_cast<std::uint32_t>(at - ids.names.begin());
}
