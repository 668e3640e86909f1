#ifndef LODE_MINER_ORDERLINES_ORDER_RUN_H_
#define LODE_MINER_ORDERLINES_ORDER_RUN_H_

#include <cstddef>
#include <string>

#include "common/status.h"
#include "miner/mining/items.h"
#include "miner/orderlines/order_columns.h"
#include "miner/pipeline/stream_run.h"

namespace ARL {

// Order lines are cut into pieces of about this many bytes (at row ends outside quotes), parsed
// side by side, kOrderPiecesPerThread per thread of the run at a time, and joined in order.
inline constexpr std::size_t kOrderPieceBytes = std::size_t{64} << 10;
inline constexpr std::size_t kOrderPiecesPerThread = 2;

// The slices of ended transactions that streaming rows hold at most before their reading waits
// for the run to take some: the pieces are joined far faster than a slice is mined, so a few
// keep the run fed, and each costs memory.
inline constexpr std::size_t kReadySlices = 4;

// Mines the order lines of the dataset called name (opened as open_dataset_source does: plain,
// pipe, FIFO, compressed by its first bytes): RFC 4180 CSV (csv_rows.h) with fields separated
// by columns.delimiter, a header first unless !columns.header, one row per item, gathered into
// transactions by columns (order_groups.h). The run is fp_stream_mine_transactions over those
// transactions, so its result is the one of a basket file holding them as lines.
//
// Threads: the data is cut into pieces at row ends outside quotes (row_cuts.h), which are parsed
// side by side (piece_rows.h) on an ordered pipeline of the run's threads and joined in order, so
// that messages and lines are those of one reading from the start: the first failure in the
// data's order wins. With columns.sorted, or without transaction columns, a thread of its own
// reads the pieces into a stream (piece_stream.h) while the run mines the batches taken from it;
// otherwise the runs of rows are gathered by key, one shard of keys per thread of the run, as the
// pieces come, and the transactions are handed out in the order their keys first came.
//
// Memory: when rows stream, only the keys seen are kept (to find one that comes back), with the
// pieces in flight and at most kReadySlices slices of ended transactions; otherwise every row is
// held until the data has ended, as a transaction's rows may lie anywhere.
//
// The progress line, when options.show_progress, counts transactions while the data is read (the
// runs of adjacent rows of a key for rows gathered by key) and is erased before this returns.
// piece_bytes sets the pieces' size; 0 takes kOrderPieceBytes, or the
// test-only environment variable LODE_TEST_ORDER_PIECE_BYTES (digits only) when it is set, so that
// a test of the program sees pieces of a few bytes. Fails with the source's read errors,
// the column and quoting errors of resolve_columns, check_row_fields and csv_rows.h, and
// order_stream_row's for --sorted.
tagStatus fp_stream_mine_order_file(const std::string& name, const tagOrderColumns& columns,
                                    const ItemList& classes, const tagStreamOptions& options,
                                    tagStreamResult& result, std::size_t piece_bytes = 0);

}  // namespace ARL

#endif  // LODE_MINER_ORDERLINES_ORDER_RUN_H_
