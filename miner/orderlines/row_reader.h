#ifndef LODE_MINER_ORDERLINES_ROW_READER_H_
#define LODE_MINER_ORDERLINES_ROW_READER_H_

#include <csv.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace ARL {

// The rows of RFC 4180 CSV, read from its bytes in blocks of any size as they come, by libcsv:
// fields between delimiters, a quoted field holding delimiters, doubled quotes and line ends; a
// row ends at LF, CR LF or CR outside quotes. Fields keep their bytes (nothing is trimmed); a
// UTF-8 byte order mark at the very start is dropped; a row with no field (a blank line) is
// skipped. Quoting is strict: a quote inside a field that is not quoted whole, or a byte after a
// closing quote other than a delimiter or a line end, is an error, as it leaves the fields
// unclear.

// Lines end at LF, CR LF or a lone CR, outside quotes and inside them alike, as an editor shows
// them: the line of a row, and the line in a message, count them all.

// Returns the line ends in bytes: every CR, and every LF that does not follow a CR directly
// (after_return: the byte before bytes was a CR).
std::uint64_t count_line_ends(std::string_view bytes, bool after_return);

// One row: its fields, and the line of the data it starts on (1 for the first; a quoted line end
// counts, so this is the line an editor shows). The views hold until the next row.
struct tagRow {
  std::span<const std::string_view> fields;
  std::uint64_t line = 0;
};

// Called for every row in order; a failed status stops the reading with it.
using RowSink = std::function<tagStatus(const tagRow& row)>;

struct tagRowReader {
  csv_parser parser{};
  RowSink sink;
  tagStatus status;
  // The bytes of the open row's fields back to back, and where each ends.
  std::string field_bytes;
  std::vector<std::size_t> field_ends;
  std::vector<std::string_view> fields;
  // Line ends handed to the parser so far, before the current block, and within fields or
  // ending rows (which together count every line end the parser has taken).
  std::uint64_t ends_before_block = 0;
  std::uint64_t ends_seen = 0;
  // Whether the last byte handed to the parser was a CR, and whether the last thing it reported
  // was a row ended by a CR: a LF right after either ends no line of its own.
  bool block_ends_in_return = false;
  bool row_ended_by_return = false;
  std::uint64_t row_line = 1;
  // Bytes of the data seen so far, to drop a byte order mark split over blocks.
  std::uint64_t bytes_seen = 0;
  std::string head;
  // Rows handed to the sink.
  std::uint64_t rows = 0;
  // An exception of the sink or of an allocation inside libcsv's callbacks, which must not
  // unwind through libcsv's C frames: kept there and thrown again once libcsv has returned.
  std::exception_ptr thrown;
};

// Makes rows ready to read CSV whose fields are separated by delimiter, handing each row to
// sink. Throws std::bad_alloc when libcsv cannot get its memory; row_reader_feed and
// row_reader_finish throw what the sink throws, and std::bad_alloc.
void row_reader_start(tagRowReader& rows, char delimiter, RowSink sink);

// Makes rows ready to read a piece of the data that starts at a row start after line_ends line
// ends, and not between the CR and the LF of a CR LF, as row_reader_start does for the data's
// start: no byte order mark is looked for (it is only at the start), and the lines of rows count
// on from line_ends + 1.
void row_reader_start_piece(tagRowReader& rows, char delimiter, RowSink sink,
                            std::uint64_t line_ends);

// Reads the next bytes of the data. Returns the first failure: the sink's, or
// "line N: a quote inside a field that is not quoted whole, or a byte after its closing quote".
tagStatus row_reader_feed(tagRowReader& rows, std::string_view bytes);

// Ends the data: hands out a last row without a line end. Fails on an unterminated quoted field
// with "line N: a quoted field is not closed", N the line where it opens.
tagStatus row_reader_finish(tagRowReader& rows);

// Frees libcsv's memory; rows may be started again after.
void row_reader_free(tagRowReader& rows);

}  // namespace ARL

#endif  // LODE_MINER_ORDERLINES_ROW_READER_H_
