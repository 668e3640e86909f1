#include "miner/slicing/slice_parse.h"

#include <bit>
#include <cstdint>

#include "miner/slicing/byte_mask.h"
#include "miner/slicing/line_format.h"

namespace ARL {

namespace {

// The parse between two ends: the open item starts at token, the open line at line_start.
struct tagParseState {
  tagSliceItems& slice;
  const char* token;
  const char* line_start;
};

// Ends the open item at stop, a separator or a line feed (is_line_feed), and the line too at a
// line feed; the next item starts after stop.
inline void end_item_at(tagParseState& state, const char* stop, bool is_line_feed) {
  const char* item_end = stop;
  if (is_line_feed) {
    // Only a carriage return just before a line feed belongs to the line end.
    if (stop != state.token && stop[-1] == lines::kCarriageReturn) --item_end;
  }
  if (item_end != state.token) {
    state.slice.items.emplace_back(state.token, static_cast<std::size_t>(item_end - state.token));
  }
  if (is_line_feed) {
    state.slice.starts.push_back(state.slice.items.size());
    state.line_start = stop + 1;
  }
  state.token = stop + 1;
}

}  // namespace

tagSliceItems parse_slice_items(std::string_view text, char separator) {
  tagSliceItems slice;
  // Short names (a few bytes and a separator) are the usual case; a guess from the size spares
  // most regrowth, and reserved memory that is never written takes no pages.
  slice.items.reserve(text.size() / 4 + 1);
  const char* at = text.data();
  const char* const end = at + text.size();
  tagParseState state{.slice = slice, .token = at, .line_start = at};
  // 64 bytes at a time: the ends of items are the set bits of one mask, visited lowest first, so
  // the bytes of the items cost no branch at all.
  for (; static_cast<std::size_t>(end - at) >= kMaskStep; at += kMaskStep) {
    const std::uint64_t feeds = byte_mask(at, lines::kLineFeed);
    for (std::uint64_t ends = feeds | byte_mask(at, separator); ends != 0; ends &= ends - 1) {
      const int i = std::countr_zero(ends);
      end_item_at(state, at + i, ((feeds >> i) & 1) != 0);
    }
  }
  for (; at != end; ++at) {
    if (*at == separator || *at == lines::kLineFeed)
      end_item_at(state, at, *at == lines::kLineFeed);
  }
  // A last line without a line feed keeps a carriage return it ends with.
  if (state.token != end) {
    slice.items.emplace_back(state.token, static_cast<std::size_t>(end - state.token));
  }
  if (state.line_start != end) slice.starts.push_back(slice.items.size());
  return slice;
}

}  // namespace ARL
