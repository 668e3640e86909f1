#include "miner/mpi/dataset_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/display_name.h"

namespace {

struct tagFdCloser {
  int fd;
  ~tagFdCloser() { ::close(fd); }
};

bool compressed(std::string_view name, std::string_view head) {
  constexpr std::string_view kGzip = "\x1f\x8b";
  constexpr std::string_view kZstd = "\x28\xb5\x2f\xfd";
  return name.ends_with(".gz") || name.ends_with(".zst") || head.starts_with(kGzip) ||
         head.starts_with(kZstd);
}

tagStatus refuse(std::string_view name, std::string_view why, std::string_view advice) {
  std::string message = "'";
  message.append(display_name(name))
      .append("' ")
      .append(why)
      .append(" and cannot be split into byte ranges; ")
      .append(advice);
  return status_error(std::move(message));
}

}  // namespace

tagStatus mpi_check_dataset(const std::string& name, std::uint64_t& size) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; nothing is read from one.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return status_io_errno("read", name, errno);
  const tagFdCloser closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return status_io_errno("read", name, errno);
  if (S_ISDIR(info.st_mode)) return status_io_errno("read", name, EISDIR);
  if (!S_ISREG(info.st_mode)) return refuse(name, "is not a regular file", "use lodeminer");
  char head[4] = {};
  ssize_t got = 0;
  do {
    got = ::pread(fd, head, sizeof head, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return status_io_errno("read", name, errno);
  if (compressed(name, std::string_view(head, static_cast<std::size_t>(got)))) {
    return refuse(name, "is compressed", "decompress the file or use lodeminer");
  }
  size = static_cast<std::uint64_t>(info.st_size);
  return status_ok();
}
