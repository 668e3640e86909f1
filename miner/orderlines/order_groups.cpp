/*
 * Gathers order-line rows into transactions in two ways. order_add_row finds or adds the
 * transaction of a row's key and links the item and class value into its chains, which
 * order_take_groups later walks. order_stream_row instead keeps one transaction open, writes its
 * items straight into ready, and on a change of key closes it and checks that the new key has not
 * ended before. order_stream_take moves closed transactions out, and order_stream_finish must
 * follow the final row to close the last one.
 */
#include "miner/orderlines/order_groups.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "common/display_name.h"

namespace ARL {

namespace {

// Row numbers are 32 bits, kNoRow kept for "none".
std::uint32_t next_number(std::size_t size) {
  // The largest number given is 2^32 - 2, so a real row never equals kNoRow.
  if (size >= kNoRow) throw std::length_error("too many order lines");
  return static_cast<std::uint32_t>(size);
}

// ends holds running totals, so a row starts where the one before it ends: ab and c stored as abc
// have ends 2 and 3, and row 1 is the one byte from 2. The view points into bytes and is valid
// only until bytes changes.
std::string_view piece(const std::string& bytes, const std::vector<std::uint64_t>& ends,
                       std::uint32_t row) {
  const std::uint64_t start = row == 0 ? 0 : ends[row - 1];
  return std::string_view(bytes).substr(start, ends[row] - start);
}

// Appends value to the chain from head to tail, stored in bytes, ends and next.
void chain_append(std::string& bytes, std::vector<std::uint64_t>& ends,
                  std::vector<std::uint32_t>& next, std::uint32_t& head, std::uint32_t& tail,
                  std::string_view value) {
  // Taken before anything is stored, so a throw here leaves bytes, ends and next in step.
  const std::uint32_t row = next_number(ends.size());
  bytes.append(value);
  ends.push_back(bytes.size());
  next.push_back(kNoRow);
  // head and tail are the transaction's own entries: its first value sets both, and a later one is
  // linked behind the old tail, which keeps row order.
  if (tail == kNoRow) {
    head = row;
  } else {
    next[tail] = row;
  }
  tail = row;
}

// Adds a transaction's first and last rows for a new transaction.
void add_transaction(tagOrderGroups& groups) {
  groups.item_head.push_back(kNoRow);
  groups.item_tail.push_back(kNoRow);
  groups.class_head.push_back(kNoRow);
  groups.class_tail.push_back(kNoRow);
}

// The transaction that key (encoded) names, added when it is new; no key is always a new one.
std::uint32_t transaction_of_key(tagOrderGroups& groups, std::optional<std::string_view> key) {
  std::uint32_t number = 0;
  bool added = true;
  if (!key) {
    number = next_number(groups.transaction_count());
  } else {
    number = key_index_find_or_add(groups.keys, *key, added);
  }
  // The number indexes the four head and tail vectors, so a new transaction must grow them at
  // once. For keyed rows this needs the index to number new keys 0, 1, 2 in turn, and no keyless
  // rows in the same groups.
  if (added) add_transaction(groups);
  return number;
}

// The transaction that key names, added when it is new; an empty key is always a new one.
std::uint32_t transaction_of(tagOrderGroups& groups, std::span<const std::string_view> key) {
  if (key.empty()) return transaction_of_key(groups, std::nullopt);
  encode_key(key, groups.key_scratch);
  return transaction_of_key(groups, groups.key_scratch);
}

void add_item(tagOrderGroups& groups, std::uint32_t t, std::string_view item) {
  if (item.empty()) return;
  chain_append(groups.item_bytes, groups.item_ends, groups.item_next, groups.item_head[t],
               groups.item_tail[t], item);
}

void add_class(tagOrderGroups& groups, std::uint32_t t, std::string_view class_value) {
  if (class_value.empty()) return;
  // A transaction's distinct class values are few (usually one), so a walk over them is cheap.
  for (std::uint32_t row = groups.class_head[t]; row != kNoRow; row = groups.class_next[row]) {
    if (piece(groups.class_bytes, groups.class_ends, row) == class_value) return;
  }
  chain_append(groups.class_bytes, groups.class_ends, groups.class_next, groups.class_head[t],
               groups.class_tail[t], class_value);
}

// The key's values as a message shows them: 'a' or 'a', 'b'.
std::string quoted_key(std::span<const std::string_view> key) {
  std::string shown;
  for (const std::string_view part : key) {
    if (!shown.empty()) shown += ", ";
    shown += quoted_name(part);
  }
  return shown;
}

void end_open(tagOrderStream& stream) {
  if (!stream.open) return;
  // Class values are held back until here because they must follow the items of all the
  // transaction's rows.
  for (const std::string& value : stream.open_classes) split_add_item(stream.ready, value);
  split_end_transaction(stream.ready);
  stream.open_classes.clear();
  stream.open = false;
}

void add_open_row(tagOrderStream& stream, std::string_view item, std::string_view class_value) {
  split_add_item(stream.ready, item);
  if (!class_value.empty() && std::find(stream.open_classes.begin(), stream.open_classes.end(),
                                        class_value) == stream.open_classes.end()) {
    stream.open_classes.emplace_back(class_value);
  }
}

}  // namespace

void order_add_row(tagOrderGroups& groups, std::span<const std::string_view> key,
                   std::string_view item, std::string_view class_value) {
  const std::uint32_t t = transaction_of(groups, key);
  add_item(groups, t, item);
  add_class(groups, t, class_value);
}

void order_take_groups(tagOrderGroups& groups, std::size_t max_transactions, tagSplitItems& batch) {
  // The minimum with what is left keeps the sum from overflowing for a huge max_transactions: with
  // 5 gathered, 3 handed out and a limit of 10, end is 5.
  const std::size_t end =
      groups.handed_out +
      std::min(max_transactions, groups.transaction_count() - groups.handed_out);
  for (; groups.handed_out < end; ++groups.handed_out) {
    const std::size_t t = groups.handed_out;
    for (std::uint32_t row = groups.item_head[t]; row != kNoRow; row = groups.item_next[row]) {
      split_add_item(batch, piece(groups.item_bytes, groups.item_ends, row));
    }
    for (std::uint32_t row = groups.class_head[t]; row != kNoRow; row = groups.class_next[row]) {
      split_add_item(batch, piece(groups.class_bytes, groups.class_ends, row));
    }
    split_end_transaction(batch);
  }
}

ARL::TransactionReader order_group_reader(tagOrderGroups& groups) {
  return [&groups](std::size_t max_transactions, tagSplitItems& batch) {
    order_take_groups(groups, max_transactions, batch);
    return status_ok();
  };
}

tagStatus order_stream_row(tagOrderStream& stream, std::span<const std::string_view> key,
                           std::string_view item, std::string_view class_value,
                           std::uint64_t line) {
  // A keyless row opens and ends its transaction in one call; no key is kept, so none can come
  // back.
  if (key.empty()) {
    stream.open = true;
    add_open_row(stream, item, class_value);
    end_open(stream);
    return status_ok();
  }
  encode_key(key, stream.key_scratch);
  if (!stream.open || stream.key_scratch != stream.open_key) {
    if (stream.open) {
      // open_key still holds the key that ended, so this must run before the swap. The old
      // transaction is closed even when the check fails, and the failing row is not added.
      tagStatus follows =
          order_key_follows(stream.ascending, stream.ended, stream.open_key, stream.key_scratch,
                            key.size(), line, stream.frame_sorted);
      end_open(stream);
      if (!follows.ok) return follows;
    } else {
      // No transaction is open, as on the first row: the log gets the number of key values before
      // the next change of key uses it.
      stream.ascending.parts = key.size();
    }
    std::swap(stream.open_key, stream.key_scratch);
    stream.open = true;
  }
  add_open_row(stream, item, class_value);
  return status_ok();
}

tagStatus order_key_follows(tagKeyLog& ascending, tagKeyIndex& ended, std::string_view ended_key,
                            std::string_view key, std::size_t parts, std::uint64_t line,
                            std::string_view frame_sorted) {
  // ended_key is kept before key is looked up, so the log's last key is current. With keys 1, 5,
  // 3, 4, 1, the log takes 1 and 5, while 3 and 4 come before 5 and go to ended; the second 1 is
  // then found in the log.
  if (key_log_takes(ascending, ended_key)) {
    key_log_append(ascending, ended_key);
  } else {
    bool added = false;
    key_index_find_or_add(ended, ended_key, added);
  }
  // A key after the log's last one is new: every key kept comes before it.
  if (!key_log_takes(ascending, key) &&
      (key_log_contains(ascending, key) || key_index_contains(ended, key))) {
    return status_error(StatusKind::corrupt,
                        (frame_sorted.empty() ? "line " : "row ") + std::to_string(line) +
                            ": key " + quoted_key(decode_key(key, parts)) +
                            " comes again after its rows ended; rows of a transaction must be "
                            "adjacent with " +
                            std::string(frame_sorted.empty() ? "--sorted" : frame_sorted));
  }
  return status_ok();
}

void order_stream_finish(tagOrderStream& stream) { end_open(stream); }

std::size_t order_stream_ready(const tagOrderStream& stream) {
  return stream.ready.transaction_count();
}

void order_stream_take(tagOrderStream& stream, std::size_t max_transactions, tagSplitItems& batch) {
  tagSplitItems& ready = stream.ready;
  const std::size_t count = std::min(max_transactions, ready.transaction_count());
  if (count == 0) return;
  // Both kinds of end are running totals. With items ab and c in an ended transaction and def in
  // the open one, taking 1 transaction gives items 2 and bytes 3. items is 0 when the transactions
  // taken are empty, hence the test before items - 1.
  const std::size_t items = ready.transaction_ends[count - 1];
  const std::uint64_t bytes = items == 0 ? 0 : ready.item_ends[items - 1];
  split_append_transactions(ready, 0, count, batch);
  // What stays (later ended transactions and the open one's items) moves to the front.
  ready.bytes.erase(0, bytes);
  ready.item_ends.erase(ready.item_ends.begin(),
                        ready.item_ends.begin() + static_cast<std::ptrdiff_t>(items));
  // Lowered only after the erase, as an erased end can be smaller than bytes and would wrap. In
  // the example def's end goes from 6 to 3.
  for (std::uint64_t& end : ready.item_ends) end -= bytes;
  ready.transaction_ends.erase(ready.transaction_ends.begin(),
                               ready.transaction_ends.begin() + static_cast<std::ptrdiff_t>(count));
  for (std::size_t& end : ready.transaction_ends) end -= items;
}

}  // namespace ARL
