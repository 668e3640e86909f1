#include "miner/slicing/slice_parse.h"

#include <cstring>

tagSliceItems parse_slice_items(std::string_view text) {
  tagSliceItems slice;
  // Names of a few tens of bytes are the usual case; a guess from the size spares most regrowth.
  slice.items.reserve(text.size() / 12 + 1);
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end) {
    const char* line_end =
        static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    const char* next = line_end == nullptr ? end : line_end + 1;
    if (line_end == nullptr) {
      line_end = end;
    } else if (line_end != at && line_end[-1] == '\r') {
      --line_end;
    }
    const char* token = at;
    for (const char* c = at; c != line_end; ++c) {
      if (*c != ',') continue;
      if (c != token) slice.items.emplace_back(token, static_cast<std::size_t>(c - token));
      token = c + 1;
    }
    if (line_end != token)
      slice.items.emplace_back(token, static_cast<std::size_t>(line_end - token));
    slice.starts.push_back(slice.items.size());
    at = next;
  }
  return slice;
}
