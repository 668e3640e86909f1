/*
 * Lends out aligned blocks and takes each back through the deleter of its shared pointer, so the
 * pool's mutex guards both directions.
 */
#include "miner/slicing/block_pool.h"

#include <new>
#include <utility>

namespace ARL {

void tagBlockDelete::operator()(char* bytes) const {
  ::operator delete[](bytes, std::align_val_t{kBlockAlignment});
}

tagFreshBlock take_block(tagBlockPool& pool) {
  OwnedBlock block;
  {
    const std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.free.empty()) {
      block = std::move(pool.free.back());
      pool.free.pop_back();
    } else {
      // Room is made before the block is counted, so the push_back in the deleter below cannot
      // throw for want of memory.
      pool.free.reserve(pool.made + 1);
      block = OwnedBlock(
          static_cast<char*>(::operator new[](pool.block_size, std::align_val_t{kBlockAlignment})));
      ++pool.made;
    }
  }
  tagFreshBlock fresh;
  // The address must be read before release() empties block.
  fresh.data = block.get();
  // The deleter owns nothing until the block comes back: it hands the bytes to the pool.
  fresh.shared = SharedBlock(block.release(), [&pool](const char* bytes) {
    OwnedBlock back(const_cast<char*>(bytes));
    const std::lock_guard<std::mutex> lock(pool.mutex);
    pool.free.push_back(std::move(back));
  });
  return fresh;
}

}  // namespace ARL
