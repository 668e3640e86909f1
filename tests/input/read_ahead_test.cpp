#include "miner/input/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

namespace {

// A producer of total bytes (byte i is i % 251) that fails once it has made fail_at bytes, when
// fail_at is below total.
ARL::BlockProducer counting_producer(std::uint64_t total, std::uint64_t fail_at) {
  return [total, fail_at, made = std::uint64_t{0}](std::span<char> block, std::size_t& got,
                                                   std::uint64_t& position) mutable {
    got = 0;
    while (got < block.size() && made < total) {
      if (made == fail_at)
        return status_io_error(StatusKind::corrupt, "read", "d.zst", "corrupt zstd data");
      block[got++] = static_cast<char>(made++ % 251);
    }
    position = made;
    return status_ok();
  };
}

std::string expected_bytes(std::uint64_t count) {
  std::string bytes;
  for (std::uint64_t i = 0; i < count; ++i) bytes += static_cast<char>(i % 251);
  return bytes;
}

TEST(ReadAhead, BytesArriveInOrderAndFailuresAfterThem) {
  constexpr std::uint64_t kBlock = ARL::kReadAheadBlockSize;
  struct Case {
    const char* name;
    std::uint64_t total;
    std::uint64_t fail_at;
    std::size_t buffer_size;
  };
  const Case cases[] = {
      {.name = "nothing", .total = 0, .fail_at = 0, .buffer_size = 4096},
      {.name = "less than a block", .total = 1000, .fail_at = 1000, .buffer_size = 7},
      {.name = "exactly one block", .total = kBlock, .fail_at = kBlock, .buffer_size = 4096},
      {.name = "more blocks than the depth, buffers across blocks",
       .total = kBlock * (ARL::kReadAheadDepth + 3) + 5,
       .fail_at = kBlock * (ARL::kReadAheadDepth + 3) + 5,
       .buffer_size = 3 * kBlock / 2},
      {.name = "failure in the third block",
       .total = 4 * kBlock,
       .fail_at = 2 * kBlock + 9,
       .buffer_size = 65536},
      {.name = "failure at once", .total = 10, .fail_at = 0, .buffer_size = 10},
  };
  // Bytes copied into the reader's buffers, or the thread's blocks viewed as they are.
  for (const bool borrow : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (borrow ? ", borrowed" : ", copied"));
      ARL::tagReadAhead read_ahead;
      ARL::read_ahead_start(read_ahead, counting_producer(c.total, c.fail_at));
      std::string data;
      std::string buffer(c.buffer_size, '\0');
      tagStatus status;
      std::uint64_t position = 0;
      // Takes the next bytes into data; false at the end or on a failure.
      const auto next = [&] {
        std::size_t got = 0;
        std::span<const char> block;
        status = borrow ? ARL::read_ahead_borrow(read_ahead, block, position)
                        : ARL::read_ahead_take(read_ahead, buffer, got, position);
        if (borrow) got = block.size();
        if (!status.ok) {
          EXPECT_EQ(got, 0u);
          return false;
        }
        data.append(borrow ? block.data() : buffer.data(), got);
        return borrow ? got > 0 : got == buffer.size();
      };
      while (next()) {
      }
      const bool fails = c.fail_at < c.total;
      EXPECT_EQ(status.ok, !fails);
      if (fails) {
        EXPECT_EQ(status.kind, StatusKind::corrupt);
        EXPECT_EQ(status.message, "cannot read 'd.zst': corrupt zstd data");
        // Every full block before the failing one was handed out, and nothing after it.
        EXPECT_EQ(data, expected_bytes(data.size()));
        EXPECT_LE(data.size(), c.fail_at);
      } else {
        EXPECT_EQ(data, expected_bytes(c.total));
        EXPECT_EQ(position, c.total);
      }
      // Every later call repeats the end or the failure.
      const std::size_t before = data.size();
      EXPECT_FALSE(next());
      EXPECT_EQ(status.ok, !fails);
      EXPECT_EQ(data.size(), before);
    }
  }
}

TEST(ReadAhead, ReaderThatLeavesEarlyEndsTheThread) {
  std::atomic<int> blocks{0};
  {
    ARL::tagReadAhead read_ahead;
    // Endless: only the reader going away ends it.
    ARL::read_ahead_start(
        read_ahead, [&blocks](std::span<char> block, std::size_t& got, std::uint64_t& position) {
          std::fill(block.begin(), block.end(), 'x');
          got = block.size();
          position = static_cast<std::uint64_t>(++blocks);
          return status_ok();
        });
    std::string buffer(100, '\0');
    std::size_t got = 0;
    std::uint64_t position = 0;
    ASSERT_TRUE(ARL::read_ahead_take(read_ahead, buffer, got, position).ok);
    EXPECT_EQ(got, buffer.size());
  }
  // The thread stopped filling once the reader was gone: at most the depth beyond the block
  // taken, plus the one it was filling.
  EXPECT_LE(blocks.load(), static_cast<int>(ARL::kReadAheadDepth) + 2);
}

}  // namespace
