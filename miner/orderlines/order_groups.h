#ifndef LODE_MINER_ORDERLINES_ORDER_GROUPS_H_
#define LODE_MINER_ORDERLINES_ORDER_GROUPS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "miner/orderlines/key_index.h"
#include "miner/orderlines/key_log.h"
#include "miner/slicing/dataset_readers.h"
#include "miner/slicing/split_items.h"

namespace ARL {

// Order lines, one row per item bought, gathered into transactions: a transaction is the rows
// that share a key (the values of the transaction columns), its items are their items in row
// order (an item twice is there twice; an empty one adds nothing), followed by the distinct
// non-empty class values of its rows, each once, in the order they first came. Transactions come
// in the order their keys first appeared. Two forms: tagOrderGroups holds rows that may lie
// anywhere in the input, and grows with it; tagOrderStream takes rows whose transactions are
// adjacent and hands each transaction on as it ends.

// Transactions gathered from rows that may lie anywhere in the input. Each transaction's rows
// form a chain through the rows' numbers, so a row costs its item's bytes and 12 bytes more.
struct tagOrderGroups {
  tagKeyIndex keys;
  // The key of the row being added, encoded (encode_key), kept to reuse its memory.
  std::string key_scratch;
  // Items of all rows back to back, where each ends, and the next item of the same transaction.
  std::string item_bytes;
  std::vector<std::uint64_t> item_ends;
  std::vector<std::uint32_t> item_next;
  // The same for the distinct class values of each transaction.
  std::string class_bytes;
  std::vector<std::uint64_t> class_ends;
  std::vector<std::uint32_t> class_next;
  // Per transaction, its first and last item and class value (kNoRow when it has none).
  std::vector<std::uint32_t> item_head, item_tail, class_head, class_tail;
  // Transactions handed out by order_group_reader so far.
  std::size_t handed_out = 0;

  std::size_t transaction_count() const { return item_head.size(); }
};

inline constexpr std::uint32_t kNoRow = ~std::uint32_t{0};

// Adds one row: key = the values of the transaction columns (empty span: the row is a
// transaction of its own), item (empty adds nothing), class_value (empty adds nothing). Throws
// std::length_error past 2^32 - 1 transactions, items or class values.
void order_add_row(tagOrderGroups& groups, std::span<const std::string_view> key,
                   std::string_view item, std::string_view class_value);

// Appends the transactions of groups from the first not handed out yet to batch, at most
// max_transactions of them, and counts them as handed out.
void order_take_groups(tagOrderGroups& groups, std::size_t max_transactions, tagSplitItems& batch);

// Returns a reader that hands out the gathered transactions (order_take_groups), for
// fp_stream_mine_transactions. It refers to groups, which must outlive it and get no more rows.
ARL::TransactionReader order_group_reader(tagOrderGroups& groups);

// Rows whose transactions are adjacent (the input sorted or grouped by key), turned into
// transactions as they end. Every ended key is kept, to find one that comes back: while keys
// ascend (key_less: a file sorted by its key, numbers as numbers) in a front-coded log of a few
// bytes a key, and the others in an index (about 30 bytes and the key's own a key).
struct tagOrderStream {
  // Keys of the transactions whose rows have ended: those that ascended, and the others (each
  // of which comes before the log's last key).
  tagKeyLog ascending;
  tagKeyIndex ended;
  std::string key_scratch;
  // The key of the open transaction, and whether there is one.
  std::string open_key;
  bool open = false;
  // The distinct class values of the open transaction.
  std::vector<std::string> open_classes;
  // Ended transactions not handed out yet, then the open transaction's items.
  tagSplitItems ready;
  // When set, the rows are a data frame's, numbered from 1, and this is the binding's name for
  // --sorted (sorted=True): a message names the row and it instead of the line and --sorted.
  std::string_view frame_sorted;
};

// Adds one row, found at line of the input, as order_add_row does. A key whose transaction
// ended before (its rows are not adjacent) fails with "line N: key 'K' comes again after its
// rows ended; rows of a transaction must be adjacent with --sorted".
tagStatus order_stream_row(tagOrderStream& stream, std::span<const std::string_view> key,
                           std::string_view item, std::string_view class_value, std::uint64_t line);

// Keeps ended_key, whose transaction has ended, among the ended keys (in ascending while keys
// ascend, else in ended), then checks that key, of a transaction starting at line and encoded
// from parts values, is not one of them, as order_stream_row does.
tagStatus order_key_follows(tagKeyLog& ascending, tagKeyIndex& ended, std::string_view ended_key,
                            std::string_view key, std::size_t parts, std::uint64_t line,
                            std::string_view frame_sorted = {});

// Ends the open transaction, if any: the input has no more rows.
void order_stream_finish(tagOrderStream& stream);

// Returns the number of ended transactions not handed out yet.
std::size_t order_stream_ready(const tagOrderStream& stream);

// Moves the first ended transactions of stream, at most max_transactions, to the end of batch.
void order_stream_take(tagOrderStream& stream, std::size_t max_transactions, tagSplitItems& batch);

}  // namespace ARL

#endif  // LODE_MINER_ORDERLINES_ORDER_GROUPS_H_
