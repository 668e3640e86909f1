/*
 * Opens a file through MPI-IO and wraps its handle in a callable that fills a buffer from a given
 * offset, with open and read failures turned into a status by one shared helper.
 */
#include "miner/mpi/mpi_file.h"

#include <algorithm>

namespace ARL {

namespace {

// MPI counts are ints; reads are cut into pieces well below the limit.
constexpr std::size_t kMaxRead = std::size_t{1} << 30;

tagStatus mpi_failure(const std::string& name, int code) {
  char text[MPI_MAX_ERROR_STRING] = {};
  int length = 0;
  MPI_Error_string(code, text, &length);
  return status_io_error("read", name, std::string_view(text, static_cast<std::size_t>(length)));
}

}  // namespace

// MPI_File_close is collective, so every rank that opened the file must get here, and before
// MPI_Finalize.
tagMpiFile::~tagMpiFile() {
  if (handle != MPI_FILE_NULL) MPI_File_close(&handle);
}

tagStatus mpi_open_file(MPI_Comm comm, const std::string& name, tagMpiFile& file) {
  file.name = name;
  std::string path = name.starts_with('/') ? name : "./" + name;
  // MPI-IO returns its errors on files by default instead of ending the job.
  const int code = MPI_File_open(comm, path.c_str(), MPI_MODE_RDONLY, MPI_INFO_NULL, &file.handle);
  if (code != MPI_SUCCESS) {
    // Keeps the destructor from closing a file that never opened.
    file.handle = MPI_FILE_NULL;
    return mpi_failure(name, code);
  }
  return status_ok();
}

ReadAt mpi_file_reader(const tagMpiFile& file) {
  return [&file](std::uint64_t offset, std::span<char> buffer, std::size_t& got) -> tagStatus {
    got = 0;
    // A read may return less than asked, so each pass resumes at offset + got; 2.5 GiB takes at
    // least three passes.
    while (got < buffer.size()) {
      const std::size_t want = std::min(kMaxRead, buffer.size() - got);
      MPI_Status status;
      const int code =
          MPI_File_read_at(file.handle, static_cast<MPI_Offset>(offset + got), buffer.data() + got,
                           static_cast<int>(want), MPI_BYTE, &status);
      if (code != MPI_SUCCESS) return mpi_failure(file.name, code);
      int count = 0;
      MPI_Get_count(&status, MPI_BYTE, &count);
      // End of file is no error: the caller sees got below buffer.size().
      if (count <= 0) break;
      got += static_cast<std::size_t>(count);
    }
    return status_ok();
  };
}

}  // namespace ARL
