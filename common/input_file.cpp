#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "common/waiting_read.h"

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
                           bool streams, const std::atomic<bool>* stop) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, which is waited for below
  // where stop can end the wait. The descriptor is this reader's own, so it stays in that mode:
  // a stream's read that finds no bytes waits in poll() (read_waiting); a regular file reads as
  // ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return status_io_errno("read", path, errno);
  const tagFdCloser closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return status_io_errno("read", path, errno);
  if (S_ISDIR(info.st_mode)) return status_io_errno("read", path, EISDIR);
  const bool stream = S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode);
  if (!S_ISREG(info.st_mode) && !(streams && stream)) {
    return status_io_error("read", path, "not a regular file");
  }
  if (is_named_fifo(fd, info)) {
    // Until a writer has come, a read would give the end of the data at once.
    if (tagStatus waited = read_status(wait_readable(fd, -1, stop), path); !waited.ok) {
      return waited;
    }
  }
  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunkSize);
  const tagReadWait wait{.wake = -1, .stop = stop, .shared_stream = false};
  for (;;) {
    std::size_t got = 0;
    if (const WaitEnd end = read_waiting(fd, wait, buffer.get(), kChunkSize, got);
        end != WaitEnd::ready) {
      return read_status(end, path);
    }
    if (got == 0) return status_ok();
    if (!on_chunk(std::string_view(buffer.get(), got))) return status_ok();
  }
}

bool path_is_missing(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}
