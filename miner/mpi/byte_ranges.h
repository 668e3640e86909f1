#ifndef LODE_MINER_MPI_BYTE_RANGES_H_
#define LODE_MINER_MPI_BYTE_RANGES_H_

#include <cstdint>

// A run of bytes of the dataset file: offsets begin (included) to end (excluded).
struct tagByteRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// Returns the range of rank when a file of size bytes is cut into ranks consecutive ranges, as
// even as possible: the first size % ranks ranges are one byte longer. With more ranks than
// bytes the last ranges are empty; together the ranges cover the file once, in rank order.
// REQUIRES: 0 <= rank < ranks.
tagByteRange mpi_byte_range(std::uint64_t size, int rank, int ranks);

#endif  // LODE_MINER_MPI_BYTE_RANGES_H_
