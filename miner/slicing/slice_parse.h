#ifndef LODE_MINER_SLICING_SLICE_PARSE_H_
#define LODE_MINER_SLICING_SLICE_PARSE_H_

#include <string_view>

#include "miner/mining/item_ids.h"
#include "miner/mining/slice_items.h"
#include "miner/slicing/line_format.h"

namespace ARL {

// Returns the transactions of text, one per line in order, each with the items of its line as
// views into text, by the dataset's line rules (line_format.h): no item is empty, a line without
// items is an empty transaction, and bytes after the last line feed are one more line; separator
// is the byte between items. Called from several threads at once, on distinct texts.
tagSliceItems parse_slice_items(std::string_view text, char separator = lines::kItemSeparator);

// Returns intern_items(parse_slice_items(text, separator)), each item interned as the parse finds
// it: no list of views between the two. The names view text. Called from several threads at once,
// on distinct texts.
tagItemIds parse_slice_ids(std::string_view text, char separator = lines::kItemSeparator);

}  // namespace ARL

#endif  // LODE_MINER_SLICING_SLICE_PARSE_H_
