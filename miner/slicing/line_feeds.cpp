#include "miner/slicing/line_feeds.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "miner/slicing/byte_mask.h"
#include "miner/slicing/line_format.h"

const char* pass_line_feeds(const char* at, const char* end, std::size_t& wanted) {
  assert(wanted > 0);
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
