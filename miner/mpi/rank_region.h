#ifndef LODE_MINER_MPI_RANK_REGION_H_
#define LODE_MINER_MPI_RANK_REGION_H_

#include <cstdint>
#include <limits>
#include <span>

#include "miner/mpi/read_at.h"
#include "miner/run/stream_run.h"

// The first-slice offset of a rank in whose range no slice starts.
inline constexpr std::uint64_t kNoSlice = std::numeric_limits<std::uint64_t>::max();

// Returns where the slices of rank end: at the first slice of the next rank that has one, or at
// the end of the file. first_slices holds every rank's first-slice offset in rank order (kNoSlice
// for a rank without slices), so the bytes from rank's own first slice to the returned offset are
// exactly its slices, the last one read to its end however far past the rank's range it runs.
// REQUIRES: 0 <= rank < first_slices.size().
std::uint64_t mpi_region_end(std::span<const std::uint64_t> first_slices, int rank,
                             std::uint64_t file_size);

// Returns a block reader that hands out the bytes begin..end of the dataset in order and then
// ends, for the streaming run to cut and mine. A read that finds the file shorter than end fails.
// Called by one thread at a time (the run's serial input stage), not necessarily the same one.
// REQUIRES: begin <= end.
ARL::tagBlockReader mpi_region_reader(ReadAt read_at, std::uint64_t begin, std::uint64_t end);

#endif  // LODE_MINER_MPI_RANK_REGION_H_
