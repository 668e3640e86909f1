#include "miner/slicing/blocks_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// A reader of text in blocks that fails at block failing (none when past the end) and counts its
// calls; calls that overlap are counted too.
struct tagTextReader {
  std::string text;
  std::size_t failing = ~std::size_t{0};
  std::size_t at = 0;
  std::size_t calls = 0;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  ARL::BlockRead read = [this](std::span<char> buffer, std::size_t& got) {
    if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
    const std::size_t call = calls++;
    got = std::min(buffer.size(), text.size() - at);
    std::copy_n(text.data() + at, got, buffer.data());
    at += got;
    inside.fetch_sub(1);
    return call == failing ? status_error(StatusKind::io, "cannot read 'd.csv': Input/output error")
                           : status_ok();
  };
};

// Points ahead at reader's text, read in blocks of pool.
void aim(ARL::tagBlocksAhead& ahead, tagTextReader& reader, ARL::tagBlockPool& pool) {
  ahead.read = &reader.read;
  ahead.pool = &pool;
}

// Takes every block of ahead until the end or a failed read, reading ahead `ahead_calls` times
// before each take; returns the bytes taken, and sets failed to the failed read's message.
std::string take_all(ARL::tagBlocksAhead& ahead, int ahead_calls, std::string& failed) {
  std::string taken;
  for (;;) {
    for (int k = 0; k < ahead_calls; ++k) read_ahead(ahead);
    const ARL::tagReadBlock block = next_block(ahead);
    if (!block.status.ok) {
      failed = block.status.message;
      return taken;
    }
    if (block.bytes.empty()) return taken;
    taken += block.bytes;
  }
}

TEST(BlocksAhead, BlocksComeInDataOrderHoweverFarTheyAreReadAhead) {
  for (const std::size_t block_size : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
    for (const int ahead_calls : {0, 1, 3}) {
      SCOPED_TRACE(std::to_string(block_size) + " bytes, " + std::to_string(ahead_calls) +
                   " reads ahead per take");
      tagTextReader reader;
      for (int j = 0; j < 40; ++j) reader.text += "line " + std::to_string(j) + "\n";
      ARL::tagBlockPool pool;
      pool.block_size = block_size;
      ARL::tagBlocksAhead ahead;
      aim(ahead, reader, pool);
      std::string failed;
      EXPECT_EQ(take_all(ahead, ahead_calls, failed), reader.text);
      EXPECT_EQ(failed, "");
      // Every block once, and the empty read that ends the data: nothing after it.
      EXPECT_EQ(reader.calls, (reader.text.size() + block_size - 1) / block_size + 1);
      ARL::read_ahead(ahead);
      EXPECT_EQ(reader.calls, (reader.text.size() + block_size - 1) / block_size + 1);
    }
  }
}

TEST(BlocksAhead, ReadsAheadNoFurtherThanAskedNorOnceStopped) {
  tagTextReader reader;
  reader.text = std::string(100, 'x');
  ARL::tagBlockPool pool;
  pool.block_size = 10;
  std::atomic<bool> stop{false};
  ARL::tagBlocksAhead ahead;
  aim(ahead, reader, pool);
  ahead.stop = &stop;
  ahead.most_ahead = 3;
  for (int k = 0; k < 5; ++k) ARL::read_ahead(ahead);
  EXPECT_EQ(reader.calls, 3u);
  EXPECT_EQ(ARL::next_block(ahead).bytes, std::string(10, 'x'));
  stop = true;
  ARL::read_ahead(ahead);
  EXPECT_EQ(reader.calls, 3u);
}

TEST(BlocksAhead, AFailedReadComesInItsPlaceAndEndsTheReading) {
  for (const int ahead_calls : {0, 2}) {
    SCOPED_TRACE(std::to_string(ahead_calls) + " reads ahead per take");
    tagTextReader reader;
    reader.text = "abcdefghij";
    reader.failing = 2;
    ARL::tagBlockPool pool;
    pool.block_size = 3;
    ARL::tagBlocksAhead ahead;
    aim(ahead, reader, pool);
    std::string failed;
    EXPECT_EQ(take_all(ahead, ahead_calls, failed), "abcdef");
    EXPECT_EQ(failed, "cannot read 'd.csv': Input/output error");
    ARL::read_ahead(ahead);
    EXPECT_EQ(reader.calls, 3u);
  }
}

// Threads that read ahead while another takes: the reader is called by one of them at a time,
// and the blocks still come in order.
TEST(BlocksAhead, ThreadsReadingAheadAtOnceCallTheReaderOneAtATime) {
  tagTextReader reader;
  for (int j = 0; j < 2000; ++j) reader.text += std::to_string(j) + ",";
  ARL::tagBlockPool pool;
  pool.block_size = 16;
  ARL::tagBlocksAhead ahead;
  aim(ahead, reader, pool);
  std::atomic<bool> done{false};
  std::vector<std::thread> helpers;
  for (int t = 0; t < 3; ++t) {
    helpers.emplace_back([&] {
      while (!done.load()) ARL::read_ahead(ahead);
    });
  }
  std::string failed;
  const std::string taken = take_all(ahead, 0, failed);
  done = true;
  for (std::thread& t : helpers) t.join();
  EXPECT_EQ(taken, reader.text);
  EXPECT_EQ(reader.overlaps.load(), 0);
}

}  // namespace
