#ifndef LODE_MINER_MPI_RANGE_MINING_H_
#define LODE_MINER_MPI_RANGE_MINING_H_

#include <cstdint>

#include "common/status.h"
#include "miner/mining/prefix_paths.h"
#include "miner/mpi/read_at.h"
#include "miner/run/share_fold.h"

// What one rank mined.
struct tagRangeMining {
  // The shares of the rank's slices, folded in slice order.
  ARL::tagShareFold fold;
  std::uint64_t slices = 0;
  std::uint64_t transactions = 0;
};

// Mines the slices of one rank: from the line that starts at start (the first slice the rank
// owns) on, slices of kSliceSize lines read the way lodeminer reads them (a carriage return
// before a line feed dropped, an empty line an empty transaction, a final line without a line
// feed counted), up to the first slice that starts at or after range_end, or to the end of the
// file. The last slice is read to its end, past range_end if need be. Batches of slices are mined
// side by side on the OpenMP threads and folded in slice order, so the fold is the same for every
// number of threads. result.fold starts as fp_start_fold(class_count).
// REQUIRES: start is 0 or follows a line feed; start < file_size; class_count is the size of the
// class list that classes indexes.
[[nodiscard]] tagStatus mpi_mine_range(const tagReadAt& read_at, std::uint64_t start,
                                       std::uint64_t range_end, std::uint64_t file_size,
                                       const ARL::tagClassIndex& classes, std::size_t class_count,
                                       tagRangeMining& result);

#endif  // LODE_MINER_MPI_RANGE_MINING_H_
