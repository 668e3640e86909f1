#ifndef LODE_MINER_ITEM_IDS_H_
#define LODE_MINER_ITEM_IDS_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "miner/types.h"

// The transactions of one mining call with their items replaced by small integers, so that the
// mining compares, counts and indexes integers instead of strings.

// Marks "no item" and "no node" wherever an id or a node index is expected.
inline constexpr std::uint32_t kNoId = ~std::uint32_t{0};

struct tagItemIds {
  // The distinct items, ascending in item order: id i names names[i], so ids compare like their
  // items. The views point into the transactions that were interned.
  std::vector<std::string_view> names;
  // The transactions one after the other: transaction j holds items[starts[j]] up to, not
  // including, items[starts[j + 1]]. starts has one element more than there are transactions.
  std::vector<std::uint32_t> items;
  std::vector<std::size_t> starts;
  // The id of the item spelled "null" (the root's item), or kNoId when no transaction holds it.
  std::uint32_t null_id = kNoId;

  std::size_t transaction_count() const { return starts.size() - 1; }
  std::span<std::uint32_t> transaction(std::size_t j) {
    return {items.data() + starts[j], items.data() + starts[j + 1]};
  }
  std::span<const std::uint32_t> transaction(std::size_t j) const {
    return {items.data() + starts[j], items.data() + starts[j + 1]};
  }
};

// Returns the transactions with their items interned. The result refers to the strings of
// transactions, which must outlive it and stay unchanged.
// Called from several threads at once, on distinct or shared read-only transactions.
tagItemIds intern_items(std::span<const ItemList> transactions);

// Returns the id of item in ids, or kNoId when no transaction holds it.
std::uint32_t find_id(const tagItemIds& ids, std::string_view item);

#endif  // LODE_MINER_ITEM_IDS_H_
