#ifndef LODE_MINER_MPI_MPI_FILE_H_
#define LODE_MINER_MPI_MPI_FILE_H_

#include <mpi.h>

#include <string>

#include "common/status.h"
#include "miner/mpi/rank_range.h"

namespace ARL {

// The dataset opened for reading with MPI-IO by every rank of a communicator.
struct tagMpiFile {
  MPI_File handle = MPI_FILE_NULL;
  // The name as the user typed it, for messages.
  std::string name;

  tagMpiFile() = default;
  tagMpiFile(const tagMpiFile&) = delete;
  tagMpiFile& operator=(const tagMpiFile&) = delete;
  ~tagMpiFile();
};

// Opens the file name for reading on every rank of comm (collective: every rank calls it with the
// same name). A failure on this rank returns "cannot read '<name>': <MPI's reason>"; file.handle
// is then MPI_FILE_NULL. A name that is not absolute is opened as "./name", so that MPI-IO never
// takes a part before a colon for the name of a file system driver.
[[nodiscard]] tagStatus mpi_open_file(MPI_Comm comm, const std::string& name, tagMpiFile& file);

// Returns a reader of the open file: independent reads at explicit offsets, one call at a time
// from any thread (MPI started with MPI_THREAD_SERIALIZED). file must outlive the reader.
ReadAt mpi_file_reader(const tagMpiFile& file);

}  // namespace ARL

#endif  // LODE_MINER_MPI_MPI_FILE_H_
