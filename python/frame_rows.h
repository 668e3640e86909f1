#ifndef LODE_PYTHON_FRAME_ROWS_H_
#define LODE_PYTHON_FRAME_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "miner/pipeline/stream_run.h"

// Order lines (one item per row, rows of one transaction sharing a key) grouped into
// transactions: rows grouped by key in the order of each key's first row; a transaction holds
// its rows' items in row order, then the distinct non-empty class values of its rows in the order
// they first appear; an empty item adds nothing.

// The rows, their keys already numbered 0, 1, 2, ... in the order of each key's first row.
struct tagFrameRows {
  // Per row, its key's number.
  std::vector<std::uint64_t> keys;
  // The rows' items, then their class values, back to back in bytes; value i ends at ends[i]:
  // items are values 0 to rows - 1, class values (when there are any) rows to 2 * rows - 1.
  std::string bytes;
  std::vector<std::size_t> ends;
  bool has_classes = false;
};

// Adds a row's value (its item, or its class value) to rows.
void frame_add_value(tagFrameRows& rows, std::string_view value);

// Returns a reader of rows' transactions in key order; it calls no Python. rows must outlive
// the run and must not change meanwhile.
// REQUIRES: every key is below the number of keys; rows.ends holds one or two values per row.
ARL::TransactionReader frame_rows_reader(const tagFrameRows& rows);

#endif  // LODE_PYTHON_FRAME_ROWS_H_
