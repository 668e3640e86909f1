#ifndef LODE_MINER_SLICING_BLOCKS_AHEAD_H_
#define LODE_MINER_SLICING_BLOCKS_AHEAD_H_

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string_view>

#include "common/status.h"
#include "miner/slicing/block_pool.h"

namespace ARL {

// A dataset's blocks read in data order, a few of them ahead of the cutting: any thread may read
// the next block while another one cuts the blocks read before, so that the copy of the bytes
// out of the system is not part of the cutting's one-at-a-time work. The reader is called by one
// thread at a time, in order, whichever thread that is.

// Fills buffer with the next bytes of the data and sets got to their number (0 after the last).
using BlockRead = std::function<tagStatus(std::span<char> buffer, std::size_t& got)>;

// A block as read: its bytes (empty at the end of the data), or the failed status of its read.
struct tagReadBlock {
  SharedBlock block;
  std::string_view bytes;
  tagStatus status = status_ok();
};

struct tagBlocksAhead {
  const BlockRead* read = nullptr;
  tagBlockPool* pool = nullptr;
  // No block is read ahead once this is true (the run was asked to stop); may be null.
  const std::atomic<bool>* stop = nullptr;
  // Blocks read and not taken yet, at most: one block serves several slices, so one read ahead
  // keeps up with the cutting, and each one more costs a block of memory.
  std::size_t most_ahead = 1;
  // Held for the length of a read, so that the reads come one at a time and in order.
  std::mutex reading;
  // Guards what follows.
  std::mutex mutex;
  std::deque<tagReadBlock> ready;
  // The last block, or a failed read, is in ready or was taken: nothing more is read.
  bool ended = false;
};

// Reads one more block into ahead when fewer than most_ahead wait there, the data has not ended,
// no stop is asked and no other thread is reading; otherwise returns at once. Any thread may call
// it at any time.
void read_ahead(tagBlocksAhead& ahead);

// Returns the next block in data order: the oldest one read ahead, or else one read now (after a
// read under way on another thread has ended). Called by one thread at a time, and not again
// after it returned the end of the data (empty bytes) or a failed read.
tagReadBlock next_block(tagBlocksAhead& ahead);

}  // namespace ARL

#endif  // LODE_MINER_SLICING_BLOCKS_AHEAD_H_
