#ifndef LODE_MINER_MPI_DATASET_CHECK_H_
#define LODE_MINER_MPI_DATASET_CHECK_H_

#include <cstdint>
#include <string>

#include "common/status.h"

namespace ARL {

// Checks that the dataset at name can be cut into byte ranges, and takes its size. Fails with
// lodeminer's message ("cannot read 'x': No such file or directory", "...: Is a directory") when
// it cannot be opened or read, and with a refusal that says to decompress the file or use
// lodeminer when it is not a regular file (a pipe, a FIFO, a device: its bytes cannot be read at
// an offset) or is compressed (gzip, zstd, xz or bzip2, known by its first bytes whatever its
// name: an offset into it names no line).
[[nodiscard]] tagStatus mpi_check_dataset(const std::string& name, std::uint64_t& size);

}  // namespace ARL

#endif  // LODE_MINER_MPI_DATASET_CHECK_H_
