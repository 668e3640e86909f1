#include "miner/slicing/line_feeds.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "miner/slicing/line_format.h"

namespace {

constexpr std::size_t kStep = 64;

// The line feeds among the 64 bytes at at, bit i for byte i.
std::uint64_t line_feed_mask(const char* at) {
#if defined(__SSE2__)
  const __m128i feeds = _mm_set1_epi8(lines::kLineFeed);
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feeds)));
    mask |= static_cast<std::uint64_t>(bits) << (16 * k);
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < kStep; ++i) {
    mask |= static_cast<std::uint64_t>(at[i] == lines::kLineFeed) << i;
  }
  return mask;
#endif
}

}  // namespace

const char* pass_line_feeds(const char* at, const char* end, std::size_t& wanted) {
  assert(wanted > 0);
  for (; static_cast<std::size_t>(end - at) >= kStep; at += kStep) {
    // One step per line feed found, lowest first: lines span several steps as a rule, so this
    // costs less than a population count (a library call on a baseline x86-64).
    for (std::uint64_t mask = line_feed_mask(at); mask != 0; mask &= mask - 1) {
      if (--wanted == 0) return at + std::countr_zero(mask) + 1;
    }
  }
  for (; at != end; ++at) {
    if (*at == lines::kLineFeed && --wanted == 0) return at + 1;
  }
  return end;
}
