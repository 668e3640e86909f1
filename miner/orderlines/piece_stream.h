#ifndef LODE_MINER_ORDERLINES_PIECE_STREAM_H_
#define LODE_MINER_ORDERLINES_PIECE_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/status.h"
#include "miner/orderlines/key_index.h"
#include "miner/orderlines/key_log.h"
#include "miner/orderlines/piece_rows.h"
#include "miner/slicing/split_items.h"

namespace ARL {

// Parsed pieces of order lines whose transactions are adjacent, joined in piece order into the
// transactions that tagOrderStream makes of their rows one at a time: a piece's first run goes on
// the transaction open at the end of the piece before when their keys are equal, every other run
// starts a transaction, whose key is checked against the ended ones (order_key_follows), and the
// piece's last run stays open. The runs between a piece's first and last move on whole, without
// a copy of their items.
struct tagPieceStream {
  // The number of transaction columns; 0 makes every row a transaction of its own.
  std::size_t parts = 0;
  tagKeyLog ascending;
  tagKeyIndex ended;
  // The open transaction: its key, its items and its distinct class values.
  bool open = false;
  std::string open_key;
  tagSplitItems open_items;
  std::vector<std::string> open_classes;
  // Ended transactions not taken yet, in runs of a piece's transactions from next to end.
  struct tagReady {
    tagSplitItems split;
    std::size_t next = 0;
    std::size_t end = 0;
  };
  std::deque<tagReady> ready;
  std::size_t ready_count = 0;
  // The memory of ready runs taken whole, for the next pieces' runs to reuse instead of fresh
  // memory: at most as many as were ready at once.
  std::vector<tagSplitItems> spare;
  // Transactions ended so far.
  std::uint64_t ended_count = 0;
};

// Joins the runs of the next piece (moved from) to stream; line_shift is added to the runs'
// lines. Returns the first failure: a key that comes again, else the piece's own status.
tagStatus piece_stream_add(tagPieceStream& stream, tagPieceRuns& runs, std::uint64_t line_shift);

// Ends the open transaction, if any: the input has no more rows.
void piece_stream_finish(tagPieceStream& stream);

// Moves the first ended transactions of stream, at most max_transactions, to the end of batch.
void piece_stream_take(tagPieceStream& stream, std::size_t max_transactions, tagSplitItems& batch);

}  // namespace ARL

#endif  // LODE_MINER_ORDERLINES_PIECE_STREAM_H_
