#ifndef LODE_MINER_MINING_ITEM_IDS_H_
#define LODE_MINER_MINING_ITEM_IDS_H_

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "miner/mining/first_ids.h"
#include "miner/mining/items.h"
#include "miner/mining/slice_items.h"

namespace ARL {

// The transactions of one mining call with their items replaced by small integers, so that the
// mining compares, counts and indexes integers instead of strings.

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
  // True when it is known that no transaction holds an item twice (intern_items finds out as it
  // renumbers, fp_drop_repeated_items makes it so); false when a transaction may.
  bool repeat_free = false;

  std::size_t transaction_count() const { return starts.size() - 1; }
  std::span<std::uint32_t> transaction(std::size_t j) {
    return {items.data() + starts[j], items.data() + starts[j + 1]};
  }
  std::span<const std::uint32_t> transaction(std::size_t j) const {
    return {items.data() + starts[j], items.data() + starts[j + 1]};
  }
};

// Returns the transactions with their items interned, repeat_free set when no transaction repeats
// an item. The result's names are the views of transactions (the bytes they point into must
// outlive the result and stay unchanged).
// Called from several threads at once, on distinct or shared read-only transactions.
tagItemIds intern_items(const tagSliceItems& transactions);

// Gives ids, whose items hold ids in order of first appearance of their names (names in that
// order, as tagFirstIds hands them out), what intern_items gives: the ids renumbered
// to ascend in item order, null_id and repeat_free set.
void order_first_ids(tagItemIds& ids);

// The same for transactions held as strings; the result refers to those strings.
tagItemIds intern_items(std::span<const ItemList> transactions);

// Transactions interned piece after piece, for a mining call over more of them than are worth
// holding as text at once: the distinct names are copied, so that each piece's bytes may go as
// soon as it is added. ids.names view the copies, which live as long as this record.
struct tagPiecewiseIds {
  std::deque<std::string> held;
  // The id of each name held, in order of first appearance until the pieces are finished.
  std::unordered_map<std::string_view, std::uint32_t, tagNameHash> id_of;
  tagItemIds ids{.names = {}, .items = {}, .starts = {0}};
};

// Adds the transactions of piece after those added before.
void add_interned_piece(tagPiecewiseIds& all, const tagSliceItems& piece);

// Gives all.ids what intern_items gives for all the pieces' transactions at once: the ids
// renumbered so that they ascend in item order, and null_id set.
void finish_interned_pieces(tagPiecewiseIds& all);

// Returns the id of item in ids, or kNoId when no transaction holds it.
std::uint32_t find_id(const tagItemIds& ids, std::string_view item);

}  // namespace ARL

#endif  // LODE_MINER_MINING_ITEM_IDS_H_
