#include "miner/slicing/blocks_ahead.h"

#include <cassert>
#include <optional>
#include <utility>

namespace ARL {

namespace {

// Reads the next block into ahead.ready; the caller holds ahead.reading.
void read_one(tagBlocksAhead& ahead) {
  tagFreshBlock fresh = take_block(*ahead.pool);
  std::size_t got = 0;
  tagReadBlock block;
  block.status = (*ahead.read)(std::span<char>(fresh.data, ahead.pool->block_size), got);
  if (block.status.ok) {
    assert(got <= ahead.pool->block_size);
    block.block = std::move(fresh.shared);
    block.bytes = std::string_view(fresh.data, got);
  }
  const bool last = !block.status.ok || got == 0;
  const std::lock_guard lock(ahead.mutex);
  ahead.ready.push_back(std::move(block));
  ahead.ended = last;
}

// The oldest block read ahead, taken out of ahead.ready, if there is one.
std::optional<tagReadBlock> take_ready(tagBlocksAhead& ahead) {
  const std::lock_guard lock(ahead.mutex);
  if (ahead.ready.empty()) return std::nullopt;
  tagReadBlock block = std::move(ahead.ready.front());
  ahead.ready.pop_front();
  return block;
}

}  // namespace

void read_ahead(tagBlocksAhead& ahead) {
  if (ahead.stop != nullptr && ahead.stop->load(std::memory_order_relaxed)) return;
  const std::unique_lock reading(ahead.reading, std::try_to_lock);
  if (!reading.owns_lock()) return;
  {
    const std::lock_guard lock(ahead.mutex);
    if (ahead.ended || ahead.ready.size() >= ahead.most_ahead) return;
  }
  read_one(ahead);
}

tagReadBlock next_block(tagBlocksAhead& ahead) {
  if (std::optional<tagReadBlock> block = take_ready(ahead)) return std::move(*block);
  // None is ready: one may be being read, which comes first in order.
  const std::lock_guard reading(ahead.reading);
  if (std::optional<tagReadBlock> block = take_ready(ahead)) return std::move(*block);
  read_one(ahead);
  std::optional<tagReadBlock> block = take_ready(ahead);
  assert(block);
  return std::move(*block);
}

}  // namespace ARL
