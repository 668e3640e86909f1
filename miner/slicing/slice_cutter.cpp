#include "miner/slicing/slice_cutter.h"

#include <cassert>
#include <cstring>
#include <utility>

#include "miner/slicing/separator_runs.h"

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

bool fill_slice(tagSliceCutter& cutter, std::string_view& block) {
  const char* const begin = block.data();
  const char* const end = begin + block.size();
  const char* at = begin;
  bool complete = false;
  while (at != end) {
    const void* found = std::memchr(at, lines::kLineFeed, static_cast<std::size_t>(end - at));
    if (found == nullptr) {
      at = end;
      break;
    }
    at = static_cast<const char*>(found) + 1;
    if (++cutter.line_feeds == cutter.slice_lines) {
      complete = true;
      break;
    }
  }
  const auto taken = static_cast<std::size_t>(at - begin);
  if (taken != 0) {
    std::string& text = cutter.open.text;
    // Slices of one dataset are alike in size, so one reservation usually serves the whole slice.
    if (text.empty() && cutter.last_bytes > taken)
      text.reserve(cutter.last_bytes + cutter.last_bytes / 8);
    append_cutting_runs(text, std::string_view(begin, taken), cutter.separator);
  }
  block.remove_prefix(taken);
  return complete;
}

tagSlice take_slice(tagSliceCutter& cutter) {
  tagSlice slice = std::move(cutter.open);
  slice.line_count = cutter.line_feeds;
  if (!slice.text.empty() && slice.text.back() != lines::kLineFeed) ++slice.line_count;
  cutter.last_bytes = slice.text.size();
  cutter.open = tagSlice{};
  cutter.open.index = slice.index + 1;
  cutter.open.first_line = slice.first_line + slice.line_count;
  cutter.line_feeds = 0;
  return slice;
}

bool finish_slicing(tagSliceCutter& cutter, tagSlice& slice) {
  if (cutter.open.text.empty()) return false;
  slice = take_slice(cutter);
  return true;
}

void cut_block(tagSliceCutter& cutter, std::string_view block, std::vector<tagSlice>& slices) {
  while (fill_slice(cutter, block)) slices.push_back(take_slice(cutter));
}
