// What --slice all says when its mining would not fit: the need, the room and a slice size, or
// nothing when it fits.

#include "miner/pipeline/whole_dataset_room.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST(WholeDatasetRoom, SaysTheNeedTheRoomAndASliceThatFits) {
  struct tagCase {
    std::uint64_t need, room, transactions, items;
    std::string message;
  };
  const tagCase cases[] = {
      {24 * kGiB, 8 * kGiB, 100000, 2000000,
       "--slice all needs about 24 GB for 100000 transactions of 2000000 distinct items; this "
       "process can have 8 GB: use --slice 10000"},
      {1536 * kMiB, 700 * kMiB, 20000, 400000,
       "--slice all needs about 1.5 GB for 20000 transactions of 400000 distinct items; this "
       "process can have 700 MB: use --slice 7000"},
      // Too little room for a line of the items: one line a slice.
      {kGiB, 100, 50, 1000000,
       "--slice all needs about 1 GB for 50 transactions of 1000000 distinct items; this "
       "process can have 100 bytes: use --slice 1"},
      {1001, 1000, 1, 1,
       "--slice all needs about 1001 bytes for 1 transactions of 1 distinct items; this process "
       "can have 1000 bytes: use --slice 1"},
  };
  for (const tagCase& c : cases) {
    const tagStatus verdict =
        ARL::fp_whole_dataset_verdict(c.need, c.room, c.transactions, c.items);
    EXPECT_FALSE(verdict.ok);
    EXPECT_EQ(verdict.message, c.message);
    EXPECT_EQ(verdict.kind, StatusKind::memory);
  }
  EXPECT_TRUE(ARL::fp_whole_dataset_verdict(8 * kGiB, 8 * kGiB, 100000, 2000000).ok);
  EXPECT_TRUE(ARL::fp_whole_dataset_verdict(0, 0, 0, 0).ok);
}

}  // namespace
