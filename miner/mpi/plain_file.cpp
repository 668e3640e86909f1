/*
 * Opens a file by descriptor and reads it with pread, which takes its offset per call, so
 * concurrent reads share no file position.
 */
#include "miner/mpi/plain_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ARL {

namespace {

tagStatus read_failure(const std::string& name, int error) {
  return status_error(StatusKind::io, "cannot read '" + name + "': " + std::strerror(error));
}

}  // namespace

tagPlainFile::~tagPlainFile() {
  // A failed or never attempted open leaves -1, with nothing to close.
  if (fd >= 0) ::close(fd);
}

tagStatus mpi_open_plain_file(const std::string& name, tagPlainFile& file) {
  file.name = name;
  file.fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  return file.fd >= 0 ? status_ok() : read_failure(name, errno);
}

ReadAt mpi_plain_file_reader(const tagPlainFile& file) {
  return [&file](std::uint64_t offset, std::span<char> buffer, std::size_t& got) -> tagStatus {
    got = 0;
    // One pread may return less than asked: of 100 bytes wanted, 60 arrive, then 40 are read from
    // offset + 60.
    while (got < buffer.size()) {
      const ssize_t read = ::pread(file.fd, buffer.data() + got, buffer.size() - got,
                                   static_cast<off_t>(offset + got));
      if (read < 0 && errno == EINTR) continue;
      if (read < 0) return read_failure(file.name, errno);
      // End of file is success; the caller sees it only as got below the buffer's size.
      if (read == 0) break;
      got += static_cast<std::size_t>(read);
    }
    return status_ok();
  };
}

}  // namespace ARL
