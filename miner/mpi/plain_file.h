#ifndef LODE_MINER_MPI_PLAIN_FILE_H_
#define LODE_MINER_MPI_PLAIN_FILE_H_

#include <string>

#include "common/status.h"
#include "miner/mpi/rank_range.h"

namespace ARL {

// The dataset opened for reading with the system's own calls, beside its MPI-IO handle, for a
// pass over a rank's bytes that several threads make at once: MPI is started for one thread at a
// time, and a read through the system takes no turn. No MPI here.
struct tagPlainFile {
  int fd = -1;
  // The name as the user typed it, for messages.
  std::string name;

  tagPlainFile() = default;
  tagPlainFile(const tagPlainFile&) = delete;
  tagPlainFile& operator=(const tagPlainFile&) = delete;
  ~tagPlainFile();
};

// Opens the file name for reading. A failure returns "cannot read '<name>': <the system's
// reason>"; file.fd is then -1.
[[nodiscard]] tagStatus mpi_open_plain_file(const std::string& name, tagPlainFile& file);

// Returns a reader of the open file (pread) that any number of threads may call at once. file
// must outlive the reader.
ReadAt mpi_plain_file_reader(const tagPlainFile& file);

}  // namespace ARL

#endif  // LODE_MINER_MPI_PLAIN_FILE_H_
