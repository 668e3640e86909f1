#include "miner/orderlines/order_run.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "miner/input/dataset_source.h"
#include "miner/input/progress.h"
#include "miner/mining/thread_team.h"
#include "miner/orderlines/order_groups.h"
#include "miner/orderlines/piece_rows.h"
#include "miner/orderlines/piece_stream.h"
#include "miner/orderlines/row_cuts.h"

namespace ARL {
namespace {

// A piece of the data: its bytes, whether it starts the data, and its parse.
struct tagPieceSlot {
  std::string bytes;
  bool at_start = false;
  tagPieceRuns runs;
};

// The reading of one dataset's rows: its source, cut into pieces a round at a time; the pieces of
// a round are parsed side by side and joined in order into the stream or the groups.
struct tagOrderReading {
  std::unique_ptr<tagDatasetSource> source;
  tagProgress progress;
  std::size_t piece_bytes = 0;
  std::size_t threads = 1;
  tagPieceShape shape;
  // The bytes read after the last piece cut, which start at a row start.
  std::string rest;
  bool source_ended = false;
  bool at_start = true;
  // The line feeds of the pieces joined so far.
  std::uint64_t line_feeds = 0;
  std::vector<tagPieceSlot> slots;
  // Exactly one of the two takes the rows.
  tagOrderGroups* groups = nullptr;
  tagPieceStream* stream = nullptr;
  // Every piece is joined (and the stream finished).
  bool ended = false;
};

// Cuts the next piece into piece: the bytes up to the last row end outside quotes of about
// piece_bytes read, or more when a row is longer (then each read doubles the piece, so a long
// row is scanned a bounded number of times), or all that is left at the end of the data. got:
// whether any byte was left.
tagStatus cut_piece(tagOrderReading& reading, std::string& piece, bool& got) {
  piece.assign(reading.rest);
  reading.rest.clear();
  for (;;) {
    if (!reading.source_ended) {
      const std::size_t old = piece.size();
      const std::size_t wanted = std::max(reading.piece_bytes, old);
      piece.resize(old + wanted);
      std::size_t read = 0;
      const tagStatus status =
          read_dataset_block(*reading.source, std::span<char>(piece.data() + old, wanted), read);
      piece.resize(old + read);
      if (!status.ok) return status;
      reading.source_ended = read == 0;
    }
    if (reading.source_ended) {
      got = !piece.empty();
      return status_ok();
    }
    if (const std::size_t cut = csv_row_cut(piece); cut > 0) {
      reading.rest.assign(piece, cut);
      piece.resize(cut);
      got = true;
      return status_ok();
    }
  }
}

void parse_slot(tagOrderReading& reading, tagPieceSlot& slot, std::uint64_t line_feeds) {
  parse_order_piece(reading.shape, slot.bytes, slot.at_start, line_feeds, slot.runs);
}

// Joins the parsed piece in slot to what the pieces before it made. A failed piece parsed with
// other line feeds before it than it has is parsed again with them, so that its message names
// the line the data has.
tagStatus join_slot(tagOrderReading& reading, tagPieceSlot& slot) {
  tagPieceRuns& runs = slot.runs;
  if (!runs.status.ok && runs.line_feeds_before != reading.line_feeds) {
    parse_slot(reading, slot, reading.line_feeds);
  }
  const std::uint64_t shift = reading.line_feeds - runs.line_feeds_before;
  reading.line_feeds += runs.line_feeds_after - runs.line_feeds_before;
  if (reading.stream != nullptr) return piece_stream_add(*reading.stream, runs, shift);
  order_add_piece(*reading.groups, runs);
  return runs.status;
}

// Cuts, parses and joins the next round of pieces; at the end of the data, finishes the stream.
tagStatus read_round(tagOrderReading& reading) {
  std::size_t cut = 0;
  for (; cut < reading.slots.size(); ++cut) {
    tagPieceSlot& slot = reading.slots[cut];
    bool got = false;
    if (tagStatus status = cut_piece(reading, slot.bytes, got); !status.ok) return status;
    if (!got) break;
    slot.at_start = std::exchange(reading.at_start, false);
  }
  // Until the first row has told the columns, pieces are parsed and joined one at a time.
  std::size_t joined = 0;
  for (; joined < cut && !reading.shape.resolved; ++joined) {
    parse_slot(reading, reading.slots[joined], reading.line_feeds);
    if (tagStatus status = join_slot(reading, reading.slots[joined]); !status.ok) return status;
  }
  if (joined < cut) {
    std::atomic<std::size_t> next{joined};
    fp_run_team(std::min(reading.threads, cut - joined), [&](std::size_t) {
      for (std::size_t i = next++; i < cut; i = next++) parse_slot(reading, reading.slots[i], 0);
    });
  }
  for (; joined < cut; ++joined) {
    if (tagStatus status = join_slot(reading, reading.slots[joined]); !status.ok) return status;
  }
  if (cut < reading.slots.size()) {
    reading.ended = true;
    if (reading.stream != nullptr) piece_stream_finish(*reading.stream);
  }
  // The line counts transactions, as for basket files: those gathered or ended so far.
  const std::uint64_t transactions =
      reading.groups != nullptr ? reading.groups->transaction_count() : reading.stream->ended_count;
  progress_update_for(reading.progress, transactions, *reading.source);
  return status_ok();
}

}  // namespace

tagStatus fp_stream_mine_order_file(const std::string& name, const tagOrderColumns& columns,
                                    const ItemList& classes, const tagStreamOptions& options,
                                    tagStreamResult& result, std::size_t piece_bytes) {
  tagOrderReading reading;
  const WriterWait on_wait = [&](bool waiting) {
    progress_show_wait(options.show_progress, name, waiting);
  };
  if (tagStatus opened = open_dataset_source(name, reading.source, on_wait, progress_delay());
      !opened.ok) {
    return opened;
  }
  reading.progress = progress_start_for(options.show_progress, *reading.source);
  reading.piece_bytes = std::max<std::size_t>(piece_bytes, 1);
  const std::size_t wanted = options.threads != 0 ? options.threads : fp_default_team();
  reading.threads = std::max<std::size_t>(
      1, std::min<std::size_t>(wanted, std::max(1U, std::thread::hardware_concurrency())));
  reading.slots.resize(reading.threads * kOrderPiecesPerThread);
  reading.shape.columns = &columns;

  const bool streams = columns.sorted || columns.transaction.empty();
  tagOrderGroups groups;
  tagPieceStream stream;
  stream.parts = columns.transaction.size();
  tagStatus status = status_ok();
  if (streams) {
    reading.stream = &stream;
    const TransactionReader read_batch = [&](std::size_t max_transactions, tagSplitItems& batch) {
      while (!reading.ended && stream.ready_count < max_transactions) {
        if (tagStatus read = read_round(reading); !read.ok) return read;
      }
      piece_stream_take(stream, max_transactions, batch);
      return status_ok();
    };
    status = fp_stream_mine_transactions(read_batch, classes, options, result);
  } else {
    reading.groups = &groups;
    while (!reading.ended && status.ok) status = read_round(reading);
    progress_finish(reading.progress);
    if (status.ok) {
      status = fp_stream_mine_transactions(order_group_reader(groups), classes, options, result);
    }
  }
  progress_finish(reading.progress);
  return status;
}

}  // namespace ARL
