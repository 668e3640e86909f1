#ifndef LODE_MINER_SLICING_SPLIT_ITEMS_H_
#define LODE_MINER_SLICING_SPLIT_ITEMS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "miner/mining/slice_items.h"

namespace ARL {

// Transactions handed over already split into items rather than as lines of text: order lines
// grouped by their key, or lists from a host language. A name may then hold any byte, the item
// separator and line ends included, as no line rule applies to it.

// A run of such transactions that owns its items' bytes, stored back to back.
struct tagSplitItems {
  std::string bytes;
  // Where each item ends in bytes; item i starts where item i - 1 ends.
  std::vector<std::size_t> item_ends;
  // Per transaction, the number of items before its end.
  std::vector<std::size_t> transaction_ends;

  std::size_t transaction_count() const { return transaction_ends.size(); }
};

// Adds item to the open transaction (the one after the last ended); an empty item adds nothing,
// as no item of a line is empty.
void split_add_item(tagSplitItems& split, std::string_view item);

// Ends the open transaction, which may hold no item (an empty transaction).
void split_end_transaction(tagSplitItems& split);

// Appends transactions [first, first + count) of from to the end of to.
void split_append_transactions(const tagSplitItems& from, std::size_t first, std::size_t count,
                               tagSplitItems& to);

// Empties split, keeping its memory for the next run of transactions.
void split_clear(tagSplitItems& split);

// Returns views of split's transactions, in order; they point into split.bytes.
tagSliceItems view_split_items(const tagSplitItems& split);

}  // namespace ARL

#endif  // LODE_MINER_SLICING_SPLIT_ITEMS_H_
