#ifndef LODE_MINER_SLICING_LINE_FORMAT_H_
#define LODE_MINER_SLICING_LINE_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ARL {

// The dataset's line rules, in one place for every reader of a dataset: the slice cutter and
// parser, the in-memory reader and the byte ranges of the distributed front end.
//
// - A transaction is a line. A line ends at a line feed; bytes after the last line feed are one
//   more line, and a final line feed starts none. So a file of n line feeds holds n lines, or
//   n + 1 when its last byte is not a line feed; an empty file holds none.
// - A carriage return just before a line feed belongs to the line end, not to the line's last
//   item; anywhere else it is a byte of an item, a last line without a line feed included.
// - Items are the pieces of a line between item separators: commas, or the one byte that
//   --delimiter names (a semicolon, a tab, a blank, ...). A run of separators is one separator and
//   separators at either end of a line are ignored, so no item is empty; a line without items is
//   an empty transaction. Blanks and tabs that are not the separator belong to the items.

namespace lines {

inline constexpr char kLineFeed = '\n';
inline constexpr char kCarriageReturn = '\r';
// The item separator of a dataset that names none.
inline constexpr char kItemSeparator = ',';

// Returns the number of lines of data that holds line_feeds line feeds and whose last byte is not
// a line feed when ends_open is set.
constexpr std::uint64_t line_count(std::uint64_t line_feeds, bool ends_open) {
  return line_feeds + (ends_open ? 1 : 0);
}

}  // namespace lines

}  // namespace ARL

#endif  // LODE_MINER_SLICING_LINE_FORMAT_H_
