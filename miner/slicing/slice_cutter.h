#ifndef LODE_MINER_SLICING_SLICE_CUTTER_H_
#define LODE_MINER_SLICING_SLICE_CUTTER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "miner/slicing/block_pool.h"
#include "miner/slicing/line_format.h"
#include "miner/slicing/split_items.h"

namespace ARL {

// Cuts the bytes of a dataset, handed over block by block in data order, into slices of a fixed
// number of lines. It reads nothing itself: any block size works, a line may run across any number
// of blocks (it is carried over until its line feed comes), and a carriage return at the end of
// one block stays in front of the line feed that starts the next. A block handed over as shared
// (block_pool.h) is viewed, not copied, as long as a slice spans at most kViewedBlocks of them;
// bytes that are copied keep every run of item separators as one separator (separator_runs.h).
// So the slices' lines hold the data's items, and their memory follows the items however many
// separators the data holds, plus at most kViewedBlocks blocks per slice.

// The most blocks a slice views; its bytes are copied out of the earlier ones before it would
// view more.
inline constexpr std::size_t kViewedBlocks = 2;

// Bytes of a shared block, and the block that keeps them.
struct tagBlockView {
  SharedBlock block;
  std::string_view bytes;
};

// A run of consecutive lines of the dataset.
struct tagSlice {
  // The slice's number, counted from the cutter's first slice.
  std::uint64_t index = 0;
  // The number of the slice's first line, counted like the cutter's lines.
  std::uint64_t first_line = 0;
  // How many lines it holds; a last line without a line feed counts.
  std::size_t line_count = 0;
  // The lines' bytes as they stand in the data, each line with its line feed, except a last line
  // of the data that no line feed ends: the bytes copied (runs of separators cut to one) in text,
  // followed by those in views (see slice_text).
  std::string text;
  std::vector<tagBlockView> views;
  // Set when the slice's transactions came already split into items (see split_items.h); text
  // is then empty and line_count is the number of transactions.
  bool is_split = false;
  tagSplitItems split;
};

// The state of the cutting between blocks: the slice being filled.
struct tagSliceCutter {
  std::size_t slice_lines = 0;
  // The byte between a line's items.
  char separator = lines::kItemSeparator;
  // Line feeds met in the open slice.
  std::size_t line_feeds = 0;
  tagSlice open;
  // The size of the last slice handed out, to reserve the next one's text at once.
  std::size_t last_bytes = 0;
};

// Returns a cutter whose first slice has number first_index and starts at line first_line, for
// lines whose items separator separates.
// REQUIRES: slice_lines > 0.
tagSliceCutter start_slicing(std::size_t slice_lines, std::uint64_t first_index = 0,
                             std::uint64_t first_line = 0, char separator = lines::kItemSeparator);

// Moves bytes from the front of block into the open slice, up to and including the line feed of
// its slice_lines-th line: as a view when block lies in shared, else as a copy. Returns true when
// that line feed was found: the open slice is complete (take it with take_slice) and block holds
// the bytes after it. Returns false when block was taken whole (block is empty then) and the
// slice still lacks lines.
bool fill_slice(tagSliceCutter& cutter, std::string_view& block, const SharedBlock& shared = {});

// Returns the open slice and opens the next one, numbered and placed after it. Called when
// fill_slice has returned true, or at the end of the data (see finish_slicing).
tagSlice take_slice(tagSliceCutter& cutter);

// At the end of the data: when the open slice holds any byte, moves it into slice (the last one:
// fewer lines, or a last line without a line feed) and returns true; otherwise returns false.
bool finish_slicing(tagSliceCutter& cutter, tagSlice& slice);

// Returns the bytes of slice's lines in one piece: its one view as it stands, or else its text
// after the views' bytes are copied onto it (runs of separators cut to one) and the views let go.
std::string_view slice_text(tagSlice& slice, char separator);

// Returns the number of bytes slice holds, copied and viewed.
std::size_t slice_bytes(const tagSlice& slice);

}  // namespace ARL

#endif  // LODE_MINER_SLICING_SLICE_CUTTER_H_
