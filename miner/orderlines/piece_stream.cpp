/*
 * Carries one open transaction across the borders of pieces and queues the ended ones for batches.
 * Adding a piece copies only the items of its first and last run; the runs between enter the queue
 * by a move. Pieces must come in data order, and the stream must be finished after the last, or
 * its open transaction never reaches the queue. Taking may happen between adds, and an entry taken
 * to its end becomes spare memory for later ones.
 */
#include "miner/orderlines/piece_stream.h"

#include <algorithm>
#include <utility>

#include "miner/orderlines/order_groups.h"

namespace ARL {

namespace {

// Appends the items of run r (without its class values) to the open transaction.
void add_run_items(tagPieceStream& stream, const tagPieceRuns& runs, std::size_t r) {
  const tagSplitItems& items = runs.items;
  // Starts after the whole transaction before, whose class values may follow its items, and stops
  // at this run's own item count: with transaction_ends[r - 1] = 6 and item_counts[r] = 8, items 6
  // and 7 are added.
  const std::size_t first = r == 0 ? 0 : items.transaction_ends[r - 1];
  for (std::size_t i = first; i < runs.item_counts[r]; ++i) {
    const std::size_t start = i == 0 ? 0 : items.item_ends[i - 1];
    split_add_item(stream.open_items,
                   std::string_view(items.bytes).substr(start, items.item_ends[i] - start));
  }
}

void add_classes(tagPieceStream& stream, const std::vector<std::string>& values) {
  for (const std::string& value : values) {
    // The runs on both sides of a border may hold the same class value, so a value is kept once,
    // in the order first seen.
    if (std::find(stream.open_classes.begin(), stream.open_classes.end(), value) ==
        stream.open_classes.end()) {
      stream.open_classes.push_back(value);
    }
  }
}

void push_ready(tagPieceStream& stream, tagSplitItems split, std::size_t next, std::size_t end) {
  if (end == next) return;
  stream.ready_count += end - next;
  stream.ended_count += end - next;
  stream.ready.push_back({.split = std::move(split), .next = next, .end = end});
}

// Ends the open transaction into the ready ones.
void end_open(tagPieceStream& stream) {
  if (!stream.open) return;
  // Class values go in last and only now, since until here a later piece may still add items to
  // this transaction.
  for (const std::string& value : stream.open_classes) split_add_item(stream.open_items, value);
  split_end_transaction(stream.open_items);
  tagSplitItems next;
  if (!stream.spare.empty()) {
    next = std::move(stream.spare.back());
    stream.spare.pop_back();
  }
  push_ready(stream, std::exchange(stream.open_items, std::move(next)), 0, 1);
  stream.open_classes.clear();
  stream.open = false;
}

// Makes run r the open transaction.
void start_open(tagPieceStream& stream, const tagPieceRuns& runs, std::size_t r) {
  stream.open = true;
  stream.open_key.assign(piece_run_key(runs, r));
  add_run_items(stream, runs, r);
  add_classes(stream, r == 0 ? runs.first_classes : runs.last_classes);
}

// Checks that run r's key is none of the ended ones, once the key before it has ended.
tagStatus check_key(tagPieceStream& stream, std::string_view before, const tagPieceRuns& runs,
                    std::size_t r, std::uint64_t line_shift) {
  if (stream.parts == 0) return status_ok();
  return order_key_follows(stream.ascending, stream.ended, before, piece_run_key(runs, r),
                           stream.parts, runs.lines[r] + line_shift);
}

}  // namespace

tagStatus piece_stream_add(tagPieceStream& stream, tagPieceRuns& runs, std::uint64_t line_shift) {
  const std::size_t count = runs.run_count();
  if (count == 0) return runs.status;
  stream.ascending.parts = std::max<std::size_t>(stream.parts, 1);
  // Without transaction columns all keys are empty and would compare equal, so the test of parts
  // keeps those rows apart.
  if (stream.open && stream.parts > 0 && piece_run_key(runs, 0) == stream.open_key) {
    add_run_items(stream, runs, 0);
    add_classes(stream, runs.first_classes);
  } else {
    if (stream.open) {
      if (tagStatus checked = check_key(stream, stream.open_key, runs, 0, line_shift);
          !checked.ok) {
        return checked;
      }
    }
    end_open(stream);
    start_open(stream, runs, 0);
  }
  if (count == 1) return runs.status;
  // Every later run starts a transaction: the keys ended before each are checked in order.
  std::string_view before = stream.open_key;
  std::size_t r = 1;
  if (runs.ascending) {
    // runs.ascending says nothing of the first run's key against the second's, so this pair is
    // checked on its own.
    if (tagStatus checked = check_key(stream, before, runs, 1, line_shift); !checked.ok) {
      return checked;
    }
    before = piece_run_key(runs, 1);
    r = 2;
    // Every later key comes after the log's last one: each is new and goes on the log.
    if (key_log_takes(stream.ascending, before)) {
      // With five runs the segment holds the keys of runs 1 to 3. Run 4 stays open, so its key is
      // not logged yet.
      key_log_splice(stream.ascending, runs.segment);
      r = count;
    }
  }
  for (; r < count; ++r) {
    if (tagStatus checked = check_key(stream, before, runs, r, line_shift); !checked.ok) {
      return checked;
    }
    before = piece_run_key(runs, r);
  }
  // The transaction that began first must enter the queue before the middle runs, and the last run
  // must be copied out before runs.items is moved away.
  end_open(stream);
  start_open(stream, runs, count - 1);
  push_ready(stream, std::move(runs.items), 1, count - 1);
  if (!stream.spare.empty()) {
    runs.items = std::move(stream.spare.back());
    stream.spare.pop_back();
  }
  return runs.status;
}

void piece_stream_finish(tagPieceStream& stream) { end_open(stream); }

void piece_stream_take(tagPieceStream& stream, std::size_t max_transactions, tagSplitItems& batch) {
  std::size_t wanted = max_transactions;
  while (wanted > 0 && !stream.ready.empty()) {
    tagPieceStream::tagReady& front = stream.ready.front();
    // With 5 wanted and entries of 1 and 10 transactions, the first is used up and 4 come from the
    // second, which stays in front.
    const std::size_t count = std::min(wanted, front.end - front.next);
    split_append_transactions(front.split, front.next, count, batch);
    front.next += count;
    wanted -= count;
    stream.ready_count -= count;
    if (front.next == front.end) {
      split_clear(front.split);
      stream.spare.push_back(std::move(front.split));
      stream.ready.pop_front();
    }
  }
}

}  // namespace ARL
