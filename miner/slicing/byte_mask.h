#ifndef LODE_MINER_SLICING_BYTE_MASK_H_
#define LODE_MINER_SLICING_BYTE_MASK_H_

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ARL {

// The bytes of a text are searched 64 at a time: one 64-bit mask per step, bit i set when byte i
// is the one looked for. A loop over the set bits (lowest first) then visits every match with no
// branch on the bytes between them.

inline constexpr std::size_t kMaskStep = 64;

// The bytes equal to byte among the kMaskStep bytes at at, bit i for byte i.
inline std::uint64_t byte_mask(const char* at, char byte) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    mask |= static_cast<std::uint64_t>(bits) << (16 * k);
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < kMaskStep; ++i) {
    mask |= static_cast<std::uint64_t>(at[i] == byte) << i;
  }
  return mask;
#endif
}

}  // namespace ARL

#endif  // LODE_MINER_SLICING_BYTE_MASK_H_
