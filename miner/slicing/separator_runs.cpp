#include "miner/slicing/separator_runs.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace ARL {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kLows = 0x7f7f7f7f7f7f7f7full;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

std::uint64_t load(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

// The high bit of exactly those bytes of word that equal the byte of pattern (pattern holds it in
// every byte): no borrow crosses bytes, so every bit is exact, not only the lowest.
std::uint64_t equal_bytes(std::uint64_t word, std::uint64_t pattern) {
  const std::uint64_t x = word ^ pattern;
  return ~(((x & kLows) + kLows) | x | kLows);
}

// The first byte in [at, end) that starts a pair of separators, or end. Eight places are tested
// at a time: a pair is a separator whose next byte is one too.
const char* find_pair(const char* at, const char* end, std::uint64_t pattern) {
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - at >= 9; at += 8) {
      const std::uint64_t pairs =
          equal_bytes(load(at), pattern) & equal_bytes(load(at + 1), pattern);
      if (pairs != 0) return at + std::countr_zero(pairs) / 8;
    }
  }
  const auto separator = static_cast<char>(pattern & 0xff);
  for (; end - at >= 2; ++at) {
    if (at[0] == separator && at[1] == separator) return at;
  }
  return end;
}

// The first byte in [at, end) that is not a separator, or end.
const char* skip_run(const char* at, const char* end, std::uint64_t pattern) {
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - at >= 8; at += 8) {
      const std::uint64_t others = ~equal_bytes(load(at), pattern) & kHighs;
      if (others != 0) return at + std::countr_zero(others) / 8;
    }
  }
  const auto separator = static_cast<char>(pattern & 0xff);
  while (at != end && *at == separator) ++at;
  return at;
}

}  // namespace

void append_cutting_runs(std::string& text, std::string_view bytes, char separator) {
  const std::uint64_t pattern = kOnes * static_cast<unsigned char>(separator);
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at != end) {
    if (*at == separator && !text.empty() && text.back() == separator) {
      at = skip_run(at, end, pattern);
      continue;
    }
    // Up to and with the first separator of the next run; the run's rest is skipped above.
    const char* pair = find_pair(at, end, pattern);
    const char* stop = pair == end ? end : pair + 1;
    text.append(at, static_cast<std::size_t>(stop - at));
    at = stop;
  }
}

}  // namespace ARL
