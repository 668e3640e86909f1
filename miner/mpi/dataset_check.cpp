/*
 * Runs its tests on one open descriptor, cheapest first: the open itself, the file type, then the
 * leading bytes. The first test that fails decides the status, and size is written only after all
 * of them have passed.
 */
#include "miner/mpi/dataset_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <span>
#include <string_view>

#include "common/display_name.h"
#include "miner/input/dataset_source.h"

namespace ARL {

namespace {

tagStatus refuse(std::string_view name, std::string_view why, std::string_view advice) {
  std::string message = quoted_name(name);
  message.append(" ").append(why).append(" and cannot be split into byte ranges; ").append(advice);
  return status_error(StatusKind::refused, std::move(message));
}

}  // namespace

tagStatus mpi_check_dataset(const std::string& name, std::uint64_t& size) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; nothing is read here.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return status_io_errno("read", name, errno);
  const tagFileHandle closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return status_io_errno("read", name, errno);
  // Opening a directory for reading succeeds, so errno holds no error here and EISDIR is supplied
  // by hand.
  if (S_ISDIR(info.st_mode)) return status_io_errno("read", name, EISDIR);
  if (!S_ISREG(info.st_mode)) return refuse(name, "is not a regular file", "use lodeminer");
  // Compressed data is known by its first bytes, whatever the name.
  std::array<char, kCodecMagicSize> head{};
  std::size_t got = 0;
  // pread may return fewer bytes than asked for, so it is repeated from got until head is full or
  // the file ends; an empty file leaves got at 0.
  while (got < head.size()) {
    const ssize_t count =
        ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return status_io_errno("read", name, errno);
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  // Only the got bytes are passed on, so the zero padding of a short file's head is not taken for
  // content.
  if (dataset_codec_of(std::span<const char>(head.data(), got)) != DatasetCodec::plain) {
    return refuse(name, "is compressed", "decompress the file or use lodeminer");
  }
  size = static_cast<std::uint64_t>(info.st_size);
  return status_ok();
}

}  // namespace ARL
