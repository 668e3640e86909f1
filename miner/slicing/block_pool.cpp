#include "miner/slicing/block_pool.h"

#include <utility>

tagFreshBlock take_block(tagBlockPool& pool) {
  std::unique_ptr<char[]> block;
  {
    const std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.free.empty()) {
      block = std::move(pool.free.back());
      pool.free.pop_back();
    } else {
      pool.free.reserve(pool.made + 1);
      block = std::make_unique_for_overwrite<char[]>(pool.block_size);
      ++pool.made;
    }
  }
  tagFreshBlock fresh;
  fresh.data = block.get();
  // The deleter owns nothing until the block comes back: it hands the bytes to the pool.
  fresh.shared = SharedBlock(block.release(), [&pool](const char* bytes) {
    std::unique_ptr<char[]> back(const_cast<char*>(bytes));
    const std::lock_guard<std::mutex> lock(pool.mutex);
    pool.free.push_back(std::move(back));
  });
  return fresh;
}
