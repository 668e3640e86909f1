/*
 * Checks how mpi_byte_range divides a file's bytes among ranks: half-open ranges that join without
 * gap or overlap, with lengths that differ by at most one byte.
 */
#include "miner/mpi/byte_ranges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(ByteRanges, CoverTheFileOnceInRankOrderAsEvenAsPossible) {
  struct Case {
    const char* name;
    std::uint64_t size;
    int ranks;
  };
  const Case cases[] = {
      {.name = "empty file", .size = 0, .ranks = 3},
      {.name = "one rank", .size = 10, .ranks = 1},
      {.name = "even split", .size = 12, .ranks = 3},
      {.name = "remainder spread over the first ranks", .size = 14, .ranks = 5},
      {.name = "more ranks than bytes", .size = 2, .ranks = 5},
      {.name = "ten terabytes on a hundred nodes", .size = 10'000'000'000'000, .ranks = 100},
      {.name = "largest size", .size = UINT64_MAX, .ranks = 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t next = 0;
    // For 14 bytes on 5 ranks base is 2 and 4 bytes are left over, so four ranks get 3 bytes and
    // one gets 2.
    const std::uint64_t base = c.size / static_cast<std::uint64_t>(c.ranks);
    for (int r = 0; r < c.ranks; ++r) {
      const tagByteRange range = mpi_byte_range(c.size, r, c.ranks);
      EXPECT_EQ(range.begin, next) << "rank " << r;
      EXPECT_GE(range.end - range.begin, base);
      EXPECT_LE(range.end - range.begin, base + 1);
      next = range.end;
    }
    // Each range began where the one before ended, so reaching the size proves full coverage. At
    // UINT64_MAX an overflow in the arithmetic would show here.
    EXPECT_EQ(next, c.size);
  }
}

TEST(ByteRanges, LongerRangesComeFirst) {
  EXPECT_EQ(mpi_byte_range(14, 0, 5).end, 3u);
  EXPECT_EQ(mpi_byte_range(14, 3, 5).begin, 9u);
  EXPECT_EQ(mpi_byte_range(14, 4, 5).end - mpi_byte_range(14, 4, 5).begin, 2u);
  // With 2 bytes on 5 ranks, the ranks past the second get an empty range.
  EXPECT_EQ(mpi_byte_range(2, 4, 5).begin, mpi_byte_range(2, 4, 5).end);
}

}  // namespace
