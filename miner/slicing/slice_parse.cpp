#include "miner/slicing/slice_parse.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "miner/mining/first_ids.h"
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

// The parse of parse_slice_ids between two ends: the open item starts at token, the open line at
// line_start; count items are interned, into ids.items, which has room for the items to come.
struct tagIdParse {
  tagItemIds& ids;
  tagFirstIds& table;
  const char* end;  // of the text
  const char* token;
  const char* line_start;
  std::size_t count;
};

// Returns the id of the item of size bytes at state.token. Its words are those of tagNameWords's
// second encoding, read from the text, or, from the last 8 bytes of the text, from a copy.
std::uint32_t intern_at(tagIdParse& state, std::size_t size) {
  const std::string_view name(state.token, size);
  if (state.end - state.token >= 8) {
    return state.table.id_of(tagNameWords::of_bytes(state.token, size), name, state.ids.names);
  }
  // Fewer than 8 bytes are left, so the name has fewer: its one word, from a copy of it.
  char copy[8] = {};
  std::memcpy(copy, state.token, size);
  tagNameWords words;
  words.size = static_cast<std::uint32_t>(size);
  words.first = tagNameWords::narrow_word(copy, size);
  return state.table.id_of(words, name, state.ids.names);
}

// Ends the open item at stop, a separator or a line feed (is_line_feed), and the line too at a
// line feed, as end_item_at does; the item is interned at once. Every kind of item end takes this
// way; the loop of parse_slice_ids takes a shorter one for the usual kind, so that this one's
// calls leave the loop's values in registers.
[[gnu::noinline]] void end_interned_item_at(tagIdParse& state, const char* stop,
                                            bool is_line_feed) {
  auto size = static_cast<std::size_t>(stop - state.token);
  if (is_line_feed && size != 0 && stop[-1] == lines::kCarriageReturn) --size;
  if (size != 0) {
    state.ids.items[state.count++] = intern_at(state, size);
  }
  if (is_line_feed) {
    state.ids.starts.push_back(state.count);
    state.line_start = stop + 1;
  }
  state.token = stop + 1;
}

// Makes room in ids.items for at least more items after the count interned.
void make_room(tagIdParse& state, std::size_t more) {
  std::vector<std::uint32_t>& items = state.ids.items;
  if (items.size() - state.count < more)
    items.resize(std::max(2 * items.size(), state.count + more));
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

tagItemIds parse_slice_ids(std::string_view text, char separator) {
  tagItemIds ids;
  ids.starts.push_back(0);
  tagThreadFirstIds scope;
  tagFirstIds& table = scope.table();
  const char* at = text.data();
  const char* const end = at + text.size();
  tagIdParse state{
      .ids = ids, .table = table, .end = end, .token = at, .line_start = at, .count = 0};
  // Short names and a separator are the usual case: room for a quarter of the bytes at first.
  ids.items.resize(text.size() / 4 + kMaskStep + 1);
  const char* token = at;
  std::size_t count = 0;
  for (; static_cast<std::size_t>(end - at) >= kMaskStep; at += kMaskStep) {
    state.count = count;
    make_room(state, kMaskStep);
    std::uint32_t* const out = ids.items.data();
    const std::uint64_t feeds = byte_mask(at, lines::kLineFeed);
    for (std::uint64_t ends = feeds | byte_mask(at, separator); ends != 0; ends &= ends - 1) {
      const int i = std::countr_zero(ends);
      const char* const stop = at + i;
      const bool is_line_feed = ((feeds >> i) & 1) != 0;
      // The usual item: 1 to 16 bytes before a separator, 8 bytes readable from its start, a name
      // met before. Looked up here without a call; any other goes the whole way.
      const auto size = static_cast<std::size_t>(stop - token);
      if (!is_line_feed && size - 1 < tagNameWords::kShortName && end - token >= 8) {
        const std::uint32_t id =
            size <= 8 ? table.find_narrow(tagNameWords::narrow_word(token, size), size)
                      : table.find_short(tagNameWords::of_bytes(token, size));
        if (id != kNoId) {
          out[count++] = id;
          token = stop + 1;
          continue;
        }
      }
      state.token = token;
      state.count = count;
      end_interned_item_at(state, stop, is_line_feed);
      token = state.token;
      count = state.count;
    }
  }
  state.token = token;
  state.count = count;
  make_room(state, kMaskStep + 1);
  for (; at != end; ++at) {
    if (*at == separator || *at == lines::kLineFeed) {
      end_interned_item_at(state, at, *at == lines::kLineFeed);
    }
  }
  // A last line without a line feed keeps a carriage return it ends with.
  if (state.token != end) {
    ids.items[state.count++] = intern_at(state, static_cast<std::size_t>(end - state.token));
  }
  ids.items.resize(state.count);
  if (state.line_start != end) ids.starts.push_back(state.count);
  order_first_ids(ids);
  return ids;
}

}  // namespace ARL
