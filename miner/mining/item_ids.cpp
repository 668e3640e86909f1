#include "miner/mining/item_ids.h"

#include <algorithm>
#include <bit>

#include "miner/mining/first_ids.h"

namespace ARL {

namespace {

// Puts the names of ids, given in any order, into item order and sets null_id; returns, per id
// of the given order, the id of its name in the new one. The items are left to the caller.
std::vector<std::uint32_t> sort_names(tagItemIds& ids) {
  // Sorted by their first 8 bytes as a big-endian number, then by length, which is the item order
  // for names of up to 8 bytes; longer names with equal first bytes compare in full.
  struct tagSortKey {
    std::uint64_t prefix;
    std::uint32_t size;
    std::uint32_t id;
  };
  std::vector<tagSortKey> keys(ids.names.size());
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    const std::string_view name = ids.names[i];
    std::uint64_t prefix = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      prefix = prefix << 8 | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
    }
    keys[i] = {prefix, static_cast<std::uint32_t>(std::min<std::size_t>(name.size(), 9)), i};
  }
  std::sort(keys.begin(), keys.end(), [&ids](const tagSortKey& a, const tagSortKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.size <= 8 || b.size <= 8) return a.size < b.size;
    return ids.names[a.id] < ids.names[b.id];
  });
  std::vector<std::uint32_t> by_name(keys.size());
  for (std::uint32_t i = 0; i < by_name.size(); ++i) by_name[i] = keys[i].id;
  std::vector<std::uint32_t> renumber(by_name.size());
  std::vector<std::string_view> sorted(by_name.size());
  for (std::uint32_t i = 0; i < by_name.size(); ++i) {
    renumber[by_name[i]] = i;
    sorted[i] = ids.names[by_name[i]];
  }
  ids.names = std::move(sorted);
  ids.null_id = find_id(ids, ARL::kRootItem);
  return renumber;
}

// Renumbers the ids of ids, given in any order of their names, so that they ascend in item
// order, and sets null_id.
void renumber_in_item_order(tagItemIds& ids) {
  const std::vector<std::uint32_t> renumber = sort_names(ids);
  for (std::uint32_t& x : ids.items) x = renumber[x];
}

// renumber_in_item_order for a slice just interned, telling in the same pass whether a
// transaction holds an item twice: seen[id] is one more than the last transaction that held id, a
// stamp per item that is never cleared in between.
void renumber_and_check_sets(tagItemIds& ids) {
  const std::vector<std::uint32_t> renumber = sort_names(ids);
  std::vector<std::uint32_t> seen(renumber.size(), 0);
  std::uint32_t* const items = ids.items.data();
  const std::size_t* const starts = ids.starts.data();
  std::uint32_t repeat = 0;
  for (std::size_t j = 0; j < ids.transaction_count(); ++j) {
    const auto stamp = static_cast<std::uint32_t>(j + 1);
    for (std::size_t k = starts[j]; k < starts[j + 1]; ++k) {
      const std::uint32_t x = renumber[items[k]];
      items[k] = x;
      repeat |= seen[x] == stamp ? 1u : 0u;
      seen[x] = stamp;
    }
  }
  ids.repeat_free = repeat == 0;
}

}  // namespace

tagItemIds intern_items(std::span<const ItemList> transactions) {
  return intern_items(view_slice_items(transactions));
}

tagItemIds intern_items(const tagSliceItems& transactions) {
  tagItemIds ids;
  ids.items.resize(transactions.items.size());
  ids.starts.assign(transactions.starts.begin(), transactions.starts.end());
  // First pass: ids in order of first appearance, later renumbered into item order.
  tagThreadFirstIds scope;
  tagFirstIds& table = scope.table();
  std::uint32_t* out = ids.items.data();
  for (const std::string_view name : transactions.items) {
    *out++ = table.id_of(tagNameWords::of(name), name, ids.names);
  }
  order_first_ids(ids);
  return ids;
}

void order_first_ids(tagItemIds& ids) { renumber_and_check_sets(ids); }

void add_interned_piece(tagPiecewiseIds& all, const tagSliceItems& piece) {
  // The piece interned on its own, then its few distinct ids mapped to the run's: one lookup per
  // distinct name of the piece instead of one per item.
  const tagItemIds local = intern_items(piece);
  std::vector<std::uint32_t> global(local.names.size());
  for (std::size_t i = 0; i < local.names.size(); ++i) {
    const std::string_view name = local.names[i];
    auto at = all.id_of.find(name);
    if (at == all.id_of.end()) {
      const std::string_view kept = all.held.emplace_back(name);
      at = all.id_of.emplace(kept, static_cast<std::uint32_t>(all.ids.names.size())).first;
      all.ids.names.push_back(kept);
    }
    global[i] = at->second;
  }
  tagItemIds& ids = all.ids;
  const std::size_t base = ids.items.size();
  ids.items.reserve(base + local.items.size());
  for (const std::uint32_t x : local.items) ids.items.push_back(global[x]);
  for (std::size_t j = 1; j < local.starts.size(); ++j)
    ids.starts.push_back(base + local.starts[j]);
}

void finish_interned_pieces(tagPiecewiseIds& all) {
  renumber_in_item_order(all.ids);
  // The ids no longer follow the order of first appearance.
  all.id_of.clear();
}

std::uint32_t find_id(const tagItemIds& ids, std::string_view item) {
  const auto at = std::lower_bound(ids.names.begin(), ids.names.end(), item);
  if (at == ids.names.end() || *at != item) return kNoId;
  return static_cast<std::uint32_t>(at - ids.names.begin());
}

}  // namespace ARL
