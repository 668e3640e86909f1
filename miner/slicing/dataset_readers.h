#ifndef LODE_MINER_SLICING_DATASET_READERS_H_
#define LODE_MINER_SLICING_DATASET_READERS_H_

#include <cstddef>
#include <functional>
#include <span>

#include "common/status.h"
#include "miner/slicing/split_items.h"

namespace ARL {

// The two shapes in which a dataset reaches the slicing: bytes of lines, or transactions split
// already. Each is called from one thread at a time, in order, by whichever thread cuts the next
// slice.

// Fills buffer with the next bytes of a dataset and sets got to their number: buffer.size()
// except for the last block, after which got is 0. A failed status stops the run.
using BlockReader = std::function<tagStatus(std::span<char> buffer, std::size_t& got)>;

// Appends to batch (handed over empty) the next transactions of a dataset given already split
// into items, at most max_transactions of them; fewer than that means the dataset has ended. A
// failed status stops the run.
using TransactionReader =
    std::function<tagStatus(std::size_t max_transactions, tagSplitItems& batch)>;

}  // namespace ARL

#endif  // LODE_MINER_SLICING_DATASET_READERS_H_
