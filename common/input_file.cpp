#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kChunkSize = std::size_t{1} << 20;

// Closes the descriptor on every way out of read_file_chunks.
struct tagFdCloser {
  int fd;
  ~tagFdCloser() { ::close(fd); }
};

}  // namespace

bool read_file_chunks(const std::string& path,
                      const std::function<bool(std::string_view chunk)>& on_chunk,
                      std::string& reason) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the file type is checked
  // before anything is read, so the flag never affects a read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  const tagFdCloser closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    reason = std::strerror(EISDIR);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunkSize);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get(), kChunkSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      reason = std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    if (!on_chunk(std::string_view(buffer.get(), static_cast<std::size_t>(got)))) return true;
  }
}
