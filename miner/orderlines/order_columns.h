#ifndef LODE_MINER_ORDERLINES_ORDER_COLUMNS_H_
#define LODE_MINER_ORDERLINES_ORDER_COLUMNS_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace ARL {

// The shape of order-line input as the command line gives it. A column is named by a header
// name or by its 1-based number; a name that is also a header's name is that column.
struct tagOrderColumns {
  // --item-column.
  std::string item;
  // --transaction-column: the columns whose values together are a transaction's key; none
  // makes every row a transaction of its own.
  std::vector<std::string> transaction;
  // --class-column; empty for none.
  std::string class_column;
  // The first row is a header (not --no-header).
  bool header = true;
  // --sorted: the rows of a transaction are adjacent.
  bool sorted = false;
  // --delimiter: the byte between fields.
  char delimiter = ',';
};

// Where the columns are in a row, 0-based.
struct tagColumnPositions {
  std::size_t item = 0;
  std::vector<std::size_t> transaction;
  std::optional<std::size_t> class_column;
  // Each column as the command line named it, with its position, for the messages.
  std::vector<std::pair<std::string, std::size_t>> named;
  // The fields of the header; 0 without one.
  std::size_t header_fields = 0;
};

// Returns the number that name spells when it is a column number (decimal digits, above 0).
std::optional<std::size_t> column_number(std::string_view name);

// Finds the columns: in header (its fields) when columns.header is set, else by number alone.
// Fails with "no column 'X' in the header; its columns are 'a', 'b'", "column 5 is beyond the
// header's 3 columns", "column 'X' needs a header (it is not a number)", or "columns 'a' and 1
// are the same column".
tagStatus resolve_columns(const tagOrderColumns& columns, std::span<const std::string_view> header,
                          tagColumnPositions& positions);

// Checks that row, found at line, holds every column and, with a header, no field more than it:
// "line N: no column 'X' (the row has 3 fields)", "line N: the row has 4 fields, the header 3".
tagStatus check_row_fields(const tagColumnPositions& positions, std::size_t fields,
                           std::uint64_t line);

}  // namespace ARL

#endif  // LODE_MINER_ORDERLINES_ORDER_COLUMNS_H_
