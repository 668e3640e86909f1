#ifndef LODE_MINER_INPUT_READ_AHEAD_H_
#define LODE_MINER_INPUT_READ_AHEAD_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "common/status.h"

namespace ARL {

// Fills the next block with bytes, in order: got is block.size() except for the last block of
// the data, which is shorter; position is a count the producer keeps (the file bytes read after
// this block). Runs on the read-ahead thread only.
using BlockProducer =
    std::function<tagStatus(std::span<char> block, std::size_t& got, std::uint64_t& position)>;

// One block that the thread has filled.
struct tagFilledBlock {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::uint64_t position = 0;
};

// A thread of its own that runs a producer a few blocks ahead of the reader, so that the work of
// producing (decompression) overlaps the reader's work with the blocks before.
struct tagReadAhead {
  BlockProducer produce;
  std::mutex mutex;
  std::condition_variable changed;
  // Filled blocks in order, and spent buffers for the thread to fill again.
  std::deque<tagFilledBlock> ready;
  std::vector<std::unique_ptr<char[]>> spare;
  // The producer has given its last block or failed (then with status).
  bool done = false;
  tagStatus status;
  // The reader has gone away; the thread ends after the block it is filling.
  bool stop = false;
  // Called once stop is set, when given, to wake a producer that waits on something other than
  // the reader (the next bytes of a pipe), so that the thread can be ended at any time.
  std::function<void()> interrupt;
  // The block the reader is taking bytes from, and how far it has got.
  tagFilledBlock current;
  std::size_t taken = 0;
  bool current_is_last = false;
  // The bytes a failing read_ahead_take had filled its buffer with before the failure.
  std::size_t filled_before_failure = 0;
  std::thread thread;

  tagReadAhead() = default;
  ~tagReadAhead();
  tagReadAhead(const tagReadAhead&) = delete;
  tagReadAhead& operator=(const tagReadAhead&) = delete;
};

// Blocks the thread fills, and how many it keeps filled ahead of the reader.
constexpr std::size_t kReadAheadBlockSize = std::size_t{1} << 20;
constexpr std::size_t kReadAheadDepth = 4;

// Starts the thread on produce. The thread runs produce until it gives a short block or fails.
// REQUIRES: read_ahead has not been started.
void read_ahead_start(tagReadAhead& read_ahead, BlockProducer produce);

// Fills buffer with the next bytes that the producer made, waiting for them as needed, and sets
// got (buffer.size() except at the end of the data) and position (the producer's count after the
// last block taken from). Fails with the producer's status once the bytes before its failure are
// taken (a block cut short by the failure included); got is 0 then, and filled_before_failure the
// bytes of buffer filled before it. Called from one reading thread.
// REQUIRES: read_ahead has been started; buffer is not empty.
[[nodiscard]] tagStatus read_ahead_take(tagReadAhead& read_ahead, std::span<char> buffer,
                                        std::size_t& got, std::uint64_t& position);

// Hands out the next block the producer made as it is, without copying: block views the thread's
// buffer until the next call, which gives that buffer back to be filled again, or until
// read_ahead goes away. block is empty at the end of the data. Fails with the producer's status
// once the blocks before its failure are taken; block is empty then. Called from one reading
// thread, which takes all its bytes this way or all with read_ahead_take.
// REQUIRES: read_ahead has been started.
[[nodiscard]] tagStatus read_ahead_borrow(tagReadAhead& read_ahead, std::span<const char>& block,
                                          std::uint64_t& position);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_READ_AHEAD_H_
