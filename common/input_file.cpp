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
                           const std::function<bool(std::string_view chunk)>& on_chunk) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the file type is checked
  // before anything is read, so the flag never affects a read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return status_io_errno("read", path, errno);
  const tagFdCloser closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return status_io_errno("read", path, errno);
  if (S_ISDIR(info.st_mode)) return status_io_errno("read", path, EISDIR);
  if (!S_ISREG(info.st_mode)) return status_io_error("read", path, "not a regular file");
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
