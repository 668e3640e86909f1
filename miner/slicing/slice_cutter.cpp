#include "miner/slicing/slice_cutter.h"

#include <cassert>
#include <utility>

#include "miner/slicing/line_feeds.h"
#include "miner/slicing/separator_runs.h"

namespace ARL {

namespace {

// Copies the bytes of slice's views onto its text and lets the views go.
void copy_views(tagSlice& slice, char separator) {
  for (const tagBlockView& view : slice.views) {
    append_cutting_runs(slice.text, view.bytes, separator);
  }
  slice.views.clear();
}

// The last byte of slice, which holds at least one.
char last_byte(const tagSlice& slice) {
  return slice.views.empty() ? slice.text.back() : slice.views.back().bytes.back();
}

}  // namespace

tagSliceCutter start_slicing(std::size_t slice_lines, std::uint64_t first_index,
                             std::uint64_t first_line, char separator) {
  assert(slice_lines > 0);
  tagSliceCutter cutter;
  cutter.slice_lines = slice_lines;
  cutter.separator = separator;
  cutter.open.index = first_index;
  cutter.open.first_line = first_line;
  return cutter;
}

bool fill_slice(tagSliceCutter& cutter, std::string_view& block, const SharedBlock& shared) {
  const char* const begin = block.data();
  // wanted comes back as the line feeds still lacking: with slice_lines 4, line_feeds 1 and two
  // line feeds in block, it goes from 3 to 1, and line_feeds becomes 3.
  std::size_t wanted = cutter.slice_lines - cutter.line_feeds;
  const char* const at = pass_line_feeds(begin, begin + block.size(), wanted);
  cutter.line_feeds = cutter.slice_lines - wanted;
  const bool complete = wanted == 0;
  const auto taken = static_cast<std::size_t>(at - begin);
  if (taken != 0) {
    tagSlice& open = cutter.open;
    if (shared) {
      // A third block makes the two views held move to text first; copying after the push would
      // let go of the new block's view as well.
      if (open.views.size() == kViewedBlocks) copy_views(open, cutter.separator);
      open.views.push_back({shared, std::string_view(begin, taken)});
    } else {
      std::string& text = open.text;
      // Slices of one dataset are alike in size, so one reservation usually serves the whole
      // slice.
      if (text.empty() && cutter.last_bytes > taken)
        text.reserve(cutter.last_bytes + cutter.last_bytes / 8);
      // Views come only from shared blocks, which one cutter is either always or never given.
      assert(open.views.empty());
      append_cutting_runs(text, std::string_view(begin, taken), cutter.separator);
    }
  }
  block.remove_prefix(taken);
  return complete;
}

tagSlice take_slice(tagSliceCutter& cutter) {
  tagSlice slice = std::move(cutter.open);
  slice.line_count = cutter.line_feeds;
  // "a\nb" has one line feed but two lines. The size is tested first because last_byte needs at
  // least one byte.
  if (slice_bytes(slice) != 0 && last_byte(slice) != lines::kLineFeed) ++slice.line_count;
  cutter.last_bytes = slice.text.size();
  cutter.open = tagSlice{};
  cutter.open.index = slice.index + 1;
  cutter.open.first_line = slice.first_line + slice.line_count;
  cutter.line_feeds = 0;
  return slice;
}

bool finish_slicing(tagSliceCutter& cutter, tagSlice& slice) {
  if (slice_bytes(cutter.open) == 0) return false;
  slice = take_slice(cutter);
  return true;
}

std::string_view slice_text(tagSlice& slice, char separator) {
  // A single view is returned uncopied, so its runs of separators are still uncut.
  if (slice.text.empty() && slice.views.size() == 1) return slice.views.front().bytes;
  copy_views(slice, separator);
  return slice.text;
}

std::size_t slice_bytes(const tagSlice& slice) {
  std::size_t bytes = slice.text.size();
  for (const tagBlockView& view : slice.views) bytes += view.bytes.size();
  return bytes;
}

}  // namespace ARL
