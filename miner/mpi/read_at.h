#ifndef LODE_MINER_MPI_READ_AT_H_
#define LODE_MINER_MPI_READ_AT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "common/status.h"

// Reads the dataset from offset on into buffer and sets got to the number of bytes read: all of
// buffer, or fewer only where the file ends (0 at or past its end). A failed read returns the
// message to print. The MPI-IO file of a rank and a string in tests both take this shape.
using ReadAt =
    std::function<tagStatus(std::uint64_t offset, std::span<char> buffer, std::size_t& got)>;

#endif  // LODE_MINER_MPI_READ_AT_H_
