#ifndef LODE_MINER_SLICING_BLOCK_POOL_H_
#define LODE_MINER_SLICING_BLOCK_POOL_H_

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace ARL {

// Blocks of a dataset's bytes that slices view instead of copying them (slice_cutter.h): each is
// shared by the slices that hold part of it and goes back to its pool when the last one is done,
// so a run reuses the few blocks in flight instead of touching fresh pages for every block read.

// A block read once and then only viewed.
using SharedBlock = std::shared_ptr<const char[]>;

// Blocks start on a page: the system copies a file's pages into them several times faster than
// into memory that starts elsewhere in a page.
inline constexpr std::size_t kBlockAlignment = 4096;

// Frees a block made with kBlockAlignment.
struct tagBlockDelete {
  void operator()(char* bytes) const;
};
using OwnedBlock = std::unique_ptr<char[], tagBlockDelete>;

// The free blocks of one size. It must outlive every block taken from it.
struct tagBlockPool {
  std::size_t block_size = 0;
  std::mutex mutex;
  std::vector<OwnedBlock> free;
  // Blocks made so far: free has room for all of them, so a block's return never allocates.
  std::size_t made = 0;
};

// A block just taken: writable through data until it is handed on as shared.
struct tagFreshBlock {
  char* data = nullptr;
  SharedBlock shared;
};

// Returns a block of pool.block_size bytes, a free one when there is one; it returns to pool when
// the last copy of shared is gone, on whichever thread that happens. Safe to call from several
// threads at once.
tagFreshBlock take_block(tagBlockPool& pool);

}  // namespace ARL

#endif  // LODE_MINER_SLICING_BLOCK_POOL_H_
