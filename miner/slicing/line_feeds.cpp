#include "miner/slicing/line_feeds.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "miner/slicing/byte_mask.h"
#include "miner/slicing/line_format.h"

namespace ARL {

namespace {

#if defined(__SSE2__) && defined(__x86_64__)
constexpr std::size_t kCountStep = 256;

// Passes whole steps of kCountStep bytes that hold fewer than wanted line feeds, taking their
// line feeds from wanted, and returns where the step that holds the wanted-th one (or the last,
// shorter step) starts. A step's line feeds are counted, not looked at one by one: each byte
// adds one to its lane where it is a line feed, and the lanes are summed at the step's end.
const char* count_whole_steps(const char* at, const char* end, std::size_t& wanted) {
  const __m128i feeds = _mm_set1_epi8(lines::kLineFeed);
  const __m128i zero = _mm_setzero_si128();
  for (; static_cast<std::size_t>(end - at) >= kCountStep; at += kCountStep) {
    __m128i lanes = zero;
    for (std::size_t k = 0; k < kCountStep; k += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, feeds));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    const auto count = static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                       static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    if (count >= wanted) break;
    wanted -= count;
  }
  return at;
}
#else
const char* count_whole_steps(const char* at, const char*, std::size_t&) { return at; }
#endif

}  // namespace

const char* pass_line_feeds(const char* at, const char* end, std::size_t& wanted) {
  assert(wanted > 0);
  at = count_whole_steps(at, end, wanted);
  for (; static_cast<std::size_t>(end - at) >= kMaskStep; at += kMaskStep) {
    // One step per line feed found, lowest first: lines span several steps as a rule, so this
    // costs less than a population count (a library call on a baseline x86-64).
    for (std::uint64_t mask = byte_mask(at, lines::kLineFeed); mask != 0; mask &= mask - 1) {
      if (--wanted == 0) return at + std::countr_zero(mask) + 1;
    }
  }
  for (; at != end; ++at) {
    if (*at == lines::kLineFeed && --wanted == 0) return at + 1;
  }
  return end;
}

}  // namespace ARL
