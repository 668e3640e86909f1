#include "miner/input/read_ahead.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <utility>

namespace ARL {

namespace {

// Fills blocks until the producer gives its last one or fails, or the reader goes away.
void produce_blocks(tagReadAhead& read_ahead) {
  for (;;) {
    std::unique_ptr<char[]> data;
    {
      std::unique_lock lock(read_ahead.mutex);
      read_ahead.changed.wait(
          lock, [&] { return read_ahead.stop || read_ahead.ready.size() < kReadAheadDepth; });
      if (read_ahead.stop) return;
      if (!read_ahead.spare.empty()) {
        data = std::move(read_ahead.spare.back());
        read_ahead.spare.pop_back();
      }
    }
    if (!data) data = std::make_unique_for_overwrite<char[]>(kReadAheadBlockSize);
    tagFilledBlock block;
    tagStatus status =
        read_ahead.produce(std::span(data.get(), kReadAheadBlockSize), block.size, block.position);
    block.data = std::move(data);
    const bool last = !status.ok || block.size < kReadAheadBlockSize;
    {
      const std::lock_guard lock(read_ahead.mutex);
      // The bytes made before a failure are handed out before it, so that the reader can check
      // them as far as they go.
      if (status.ok || block.size > 0) read_ahead.ready.push_back(std::move(block));
      if (!status.ok) read_ahead.status = std::move(status);
      read_ahead.done = last;
    }
    read_ahead.changed.notify_all();
    if (last) return;
  }
}

// Ends with the producer's failure in the read-ahead's status; running out of memory is one,
// since nothing may leave the thread.
void run_producer(tagReadAhead& read_ahead) {
  try {
    produce_blocks(read_ahead);
  } catch (const std::bad_alloc&) {
    {
      const std::lock_guard lock(read_ahead.mutex);
      read_ahead.status = status_out_of_memory();
      read_ahead.done = true;
    }
    read_ahead.changed.notify_all();
  }
}

}  // namespace

tagReadAhead::~tagReadAhead() {
  {
    const std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  if (interrupt) interrupt();
  if (thread.joinable()) thread.join();
}

void read_ahead_start(tagReadAhead& read_ahead, BlockProducer produce) {
  assert(!read_ahead.thread.joinable());
  read_ahead.produce = std::move(produce);
  read_ahead.thread = std::thread(run_producer, std::ref(read_ahead));
}

namespace {

// Makes the next filled block the current one, giving the spent one back to the thread, and
// sets position from it. Sets at_end, with current empty, once the producer has given its last
// block; the status is then the producer's (its failure, or ok at the end of the data).
tagStatus next_block(tagReadAhead& read_ahead, std::uint64_t& position, bool& at_end) {
  at_end = false;
  if (read_ahead.current_is_last) {
    // After the last block every call gives the end, or the producer's failure again; the
    // thread has ended then, so its status is settled.
    read_ahead.current = tagFilledBlock{};
    read_ahead.taken = 0;
    at_end = true;
    return read_ahead.status;
  }
  std::unique_lock lock(read_ahead.mutex);
  if (read_ahead.current.data) read_ahead.spare.push_back(std::move(read_ahead.current.data));
  read_ahead.changed.notify_all();
  read_ahead.changed.wait(lock, [&] { return !read_ahead.ready.empty() || read_ahead.done; });
  if (read_ahead.ready.empty()) {
    // Done with nothing left: the end of the data, or the producer's failure.
    read_ahead.current_is_last = true;
    read_ahead.current = tagFilledBlock{};
    read_ahead.taken = 0;
    at_end = true;
    return read_ahead.status;
  }
  read_ahead.current = std::move(read_ahead.ready.front());
  read_ahead.ready.pop_front();
  read_ahead.taken = 0;
  // A short block is the producer's last.
  read_ahead.current_is_last = read_ahead.current.size < kReadAheadBlockSize;
  position = read_ahead.current.position;
  return status_ok();
}

}  // namespace

tagStatus read_ahead_take(tagReadAhead& read_ahead, std::span<char> buffer, std::size_t& got,
                          std::uint64_t& position) {
  assert(read_ahead.thread.joinable() && !buffer.empty());
  got = 0;
  while (got < buffer.size()) {
    if (read_ahead.taken == read_ahead.current.size) {
      bool at_end = false;
      tagStatus status = next_block(read_ahead, position, at_end);
      if (!status.ok) {
        read_ahead.filled_before_failure = got;
        got = 0;
        return status;
      }
      if (at_end) break;
    }
    const std::size_t count =
        std::min(buffer.size() - got, read_ahead.current.size - read_ahead.taken);
    std::memcpy(buffer.data() + got, read_ahead.current.data.get() + read_ahead.taken, count);
    got += count;
    read_ahead.taken += count;
  }
  return status_ok();
}

tagStatus read_ahead_borrow(tagReadAhead& read_ahead, std::span<const char>& block,
                            std::uint64_t& position) {
  assert(read_ahead.thread.joinable());
  block = {};
  bool at_end = false;
  // A block of no bytes comes only as the producer's last.
  tagStatus status = next_block(read_ahead, position, at_end);
  if (!status.ok || at_end) return status;
  read_ahead.taken = read_ahead.current.size;
  block = std::span<const char>(read_ahead.current.data.get(), read_ahead.current.size);
  return status_ok();
}

}  // namespace ARL
