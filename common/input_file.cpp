#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

constexpr std::size_t kChunkSize = std::size_t{1} << 20;

// Closes the descriptor on every way out of read_file_chunks.
struct tagFdCloser {
  int fd;
  ~tagFdCloser() { ::close(fd); }
};

}  // namespace

tagStatus read_file_chunks(const std::string& path,
                           const std::function<bool(std::string_view chunk)>& on_chunk,
                           bool streams) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the file type is checked
  // before anything is read, so the flag never affects a read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return status_io_errno("read", path, errno);
  tagFdCloser closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return status_io_errno("read", path, errno);
  if (S_ISDIR(info.st_mode)) return status_io_errno("read", path, EISDIR);
  const bool stream = S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode);
  if (!S_ISREG(info.st_mode) && !(streams && stream)) {
    return status_io_error("read", path, "not a regular file");
  }
  if (streams && S_ISFIFO(info.st_mode)) {
    // Opened again without O_NONBLOCK: a FIFO's open then waits for its writer, and its reads
    // for the writer's bytes, instead of reading as empty before the writer has come.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return status_io_errno("read", path, errno);
    ::close(closer.fd);
    closer.fd = fd;
  } else if (stream) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      return status_io_errno("read", path, errno);
    }
  }
  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunkSize);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get(), kChunkSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      return status_io_errno("read", path, errno);
    }
    if (got == 0) return status_ok();
    if (!on_chunk(std::string_view(buffer.get(), static_cast<std::size_t>(got)))) {
      return status_ok();
    }
  }
}

bool path_is_missing(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}
