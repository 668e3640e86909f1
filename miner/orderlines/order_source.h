#ifndef LODE_MINER_ORDERLINES_ORDER_SOURCE_H_
#define LODE_MINER_ORDERLINES_ORDER_SOURCE_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "common/status.h"
#include "miner/input/progress.h"
#include "miner/orderlines/order_columns.h"
#include "miner/slicing/dataset_readers.h"

namespace ARL {

// Order lines are cut into pieces of about this many bytes (at row ends outside quotes), parsed
// side by side, kOrderPiecesPerThread per thread of the reading at a time, and joined in order.
inline constexpr std::size_t kOrderPieceBytes = std::size_t{64} << 10;
inline constexpr std::size_t kOrderPiecesPerThread = 2;

// The slices of ended transactions that streaming rows hold at most before their reading waits
// for the run to take some: the pieces are joined far faster than a slice is mined, so a few
// keep the run fed, and each costs memory.
inline constexpr std::size_t kReadySlices = 4;

// How an order-line source reads.
struct tagOrderSourceOptions {
  // Threads that parse the pieces side by side, and shards of keys when rows are gathered.
  // REQUIRES: at least 1.
  std::size_t threads = 1;
  // The transactions the run asks for at a time (its slice size; kWholeDataset for one slice):
  // streaming rows hold at most kReadySlices of them ahead.
  std::size_t slice_size = 1000;
  // Draw the progress line (miner/input/progress.h) while the data is read, from progress_delay
  // on.
  bool show_progress = false;
  std::chrono::milliseconds progress_delay = kProgressDelay;
  // The pieces' size in bytes; tests pass a few bytes so that cuts fall everywhere.
  // REQUIRES: at least 1.
  std::size_t piece_bytes = kOrderPieceBytes;
  // The run's stop flag, or null: handed to the dataset source (open_dataset_source), whose
  // reads it ends, so that the reading fails with status_stopped() once it is true. It must
  // outlive the source.
  const std::atomic<bool>* stop = nullptr;
};

// The reading behind an open source: its pieces, the thread that reads ahead, the gathered rows.
struct tagOrderReadingState;

// An open source of order lines, handing out the transactions its rows make. It stays where it
// was opened while read is in use (read refers to it), and ends its reading when it is
// destroyed: the thread reading ahead is stopped and joined, the progress line erased.
struct tagOrderSource {
  tagOrderSource();
  ~tagOrderSource();
  tagOrderSource(const tagOrderSource&) = delete;
  tagOrderSource& operator=(const tagOrderSource&) = delete;

  // The transactions, a batch at a time, in the order of the basket file of the transactions:
  // a reader for the streaming run.
  TransactionReader read;
  std::unique_ptr<tagOrderReadingState> state;
};

// Opens the order lines of the dataset called name (opened as open_dataset_source does: plain,
// pipe, FIFO, compressed by its first bytes) as source: RFC 4180 CSV (row_reader.h) with fields
// separated by columns.delimiter, a header first unless !columns.header, one row per item,
// gathered into transactions by columns (order_groups.h), so that a run over source.read gives
// the result of a basket file holding those transactions as lines.
//
// Threads: the data is cut into pieces at row ends outside quotes (row_cuts.h), which are parsed
// side by side (piece_rows.h) on an ordered pipeline of options.threads and joined in order, so
// that messages and lines are those of one reading from the start: the first failure in the
// data's order wins. With columns.sorted, or without transaction columns, a thread of its own
// reads the pieces into a stream (piece_stream.h) from the opening on, while the run takes its
// batches from it; the reading's failure is then the failure of the batch that meets it.
// Otherwise the whole data is read here, its runs of rows gathered by key, one shard of keys per
// thread, each in buckets by the key's hash as the pieces come (key_buckets.h), and the
// transactions are laid out on all threads in the order their keys first came, in chunks of
// options.slice_size that the run takes whole; the progress line is erased once that reading
// ends.
//
// Memory: when rows stream, only the keys seen are kept (to find one that comes back), with the
// pieces in flight and at most kReadySlices slices of ended transactions; otherwise every row is
// held until the data has ended, as a transaction's rows may lie anywhere.
//
// The progress line counts transactions while the data is read (the runs of adjacent rows of a
// key for rows gathered by key). Fails with the source's read errors, the column and quoting
// errors of resolve_columns, check_row_fields and row_reader.h, and order_stream_row's for
// --sorted. REQUIRES: source was never opened.
[[nodiscard]] tagStatus open_order_source(const std::string& name, const tagOrderColumns& columns,
                                          const tagOrderSourceOptions& options,
                                          tagOrderSource& source);

}  // namespace ARL

#endif  // LODE_MINER_ORDERLINES_ORDER_SOURCE_H_
