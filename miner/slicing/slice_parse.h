#ifndef LODE_MINER_SLICING_SLICE_PARSE_H_
#define LODE_MINER_SLICING_SLICE_PARSE_H_

#include <string_view>

#include "miner/mining/slice_items.h"

// Returns the transactions of text, one per line in order, each with the comma-separated items of
// its line as views into text. A line ends at a line feed, and a carriage return just before the
// line feed is not part of it; bytes after the last line feed are one more line. A run of commas
// is one separator and commas at either end of a line are ignored, so no item is empty; a line
// without items is an empty transaction.
// Called from several threads at once, on distinct texts.
tagSliceItems parse_slice_items(std::string_view text);

#endif  // LODE_MINER_SLICING_SLICE_PARSE_H_
