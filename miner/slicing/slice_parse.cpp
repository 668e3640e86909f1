#include "miner/slicing/slice_parse.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "miner/slicing/line_format.h"

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// The high bit of every byte of word that is zero. The lowest one set is exact; bits above it
// may be false (a borrow), so a caller uses only the lowest.
constexpr std::uint64_t zero_bytes(std::uint64_t word) { return (word - kOnes) & ~word & kHighs; }

// Returns the first separator or line feed in [at, end), or end when there is none; separators
// holds the separator in each of its bytes. Items are a few bytes long, so eight bytes are tested
// at a time where a byte-wise loop would branch on every byte.
const char* find_separator(const char* at, const char* end, std::uint64_t separators) {
  const auto separator = static_cast<char>(separators & 0xff);
  for (; end - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    if constexpr (std::endian::native == std::endian::little) {
      const std::uint64_t found =
          zero_bytes(word ^ separators) | zero_bytes(word ^ (kOnes * lines::kLineFeed));
      if (found != 0) return at + std::countr_zero(found) / 8;
    } else {
      break;
    }
  }
  for (; at != end; ++at) {
    if (*at == separator || *at == lines::kLineFeed) return at;
  }
  return end;
}

}  // namespace

tagSliceItems parse_slice_items(std::string_view text, char separator) {
  const std::uint64_t separators = kOnes * static_cast<unsigned char>(separator);
  tagSliceItems slice;
  // Names of a few tens of bytes are the usual case; a guess from the size spares most regrowth.
  slice.items.reserve(text.size() / 12 + 1);
  const char* at = text.data();
  const char* const end = at + text.size();
  const char* line_start = at;
  const char* token = at;
  for (;;) {
    const char* stop = find_separator(token, end, separators);
    if (stop == end) {
      // A last line without a line feed keeps a carriage return it ends with.
      if (stop != token) slice.items.emplace_back(token, static_cast<std::size_t>(stop - token));
      if (line_start != end) slice.starts.push_back(slice.items.size());
      break;
    }
    if (*stop == lines::kLineFeed) {
      // Only a carriage return just before a line feed belongs to the line end.
      const char* item_end = stop != token && stop[-1] == lines::kCarriageReturn ? stop - 1 : stop;
      if (item_end != token) {
        slice.items.emplace_back(token, static_cast<std::size_t>(item_end - token));
      }
      slice.starts.push_back(slice.items.size());
      line_start = stop + 1;
    } else if (stop != token) {
      slice.items.emplace_back(token, static_cast<std::size_t>(stop - token));
    }
    token = stop + 1;
  }
  return slice;
}
