#include "miner/mpi/byte_ranges.h"

#include <algorithm>
#include <cassert>

tagByteRange mpi_byte_range(std::uint64_t size, int rank, int ranks) {
  assert(0 <= rank && rank < ranks);
  // Quotient and remainder keep the products below size, however large the file.
  const auto n = static_cast<std::uint64_t>(ranks);
  const auto r = static_cast<std::uint64_t>(rank);
  const std::uint64_t base = size / n;
  const std::uint64_t extra = size % n;
  const std::uint64_t begin = r * base + std::min(r, extra);
  return {begin, begin + base + (r < extra ? 1 : 0)};
}
