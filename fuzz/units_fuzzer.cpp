// Reads the input as a compressed dataset twice: on the read-ahead thread alone, and by a team
// of threads that decodes its gzip members, zstd frames or bzip2 blocks each on its own, with a few
// compressed bytes at a time so that the pieces end everywhere. Both must give the same bytes, or
// fail with the same message after the same bytes. A first byte picks the codec's magic to put in
// front, so that most inputs are of a codec the team decodes; a whole gzip header in front makes
// the rest a single member's deflate data, which the team inflates in chunks of a few bytes.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "fuzz/fuzz_check.h"
#include "miner/input/dataset_source.h"

namespace {

struct tagReadOut {
  std::string data;
  std::string message;
};

tagReadOut read_all(const std::string& path, std::size_t threads, std::size_t piece,
                    std::size_t chunk) {
  tagReadOut out;
  std::unique_ptr<ARL::tagDatasetSource> source;
  const tagStatus opened = ARL::open_dataset_source(path, source);
  FUZZ_CHECK(opened.ok);
  source->decode_threads = threads;
  source->units_from_bytes = 0;
  source->gzip_chunk_bytes = chunk;
  if (source->input.capacity != 0) source->input.capacity = piece;
  std::string block(4096, '\0');
  for (;;) {
    std::size_t got = 0;
    const tagStatus status = ARL::read_dataset_block(*source, block, got);
    if (!status.ok) {
      out.message = status.message;
      break;
    }
    out.data.append(block, 0, got);
    if (got < block.size()) break;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string bytes;
  // 0: as it is; 1: a gzip member's first bytes, or with bit 6 its whole header; 2: a zstd
  // frame's magic; 3: a bzip2 stream's header.
  switch (data[0] % 4) {
    case 1:
      bytes = (data[0] & 0x40) != 0 ? std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10)
                                    : std::string("\x1f\x8b\x08", 3);
      break;
    case 2:
      bytes = std::string("\x28\xb5\x2f\xfd", 4);
      break;
    case 3:
      bytes = "BZh9";
      break;
    default:
      break;
  }
  bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int fd = ::memfd_create("units", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const std::size_t piece = 1 + data[0] / 4 % 16;
  const std::size_t chunk = 1 + data[size - 1] % 97;
  const tagReadOut alone = read_all(path, 1, piece, chunk);
  const tagReadOut team = read_all(path, 3, piece, chunk);
  ::close(fd);
  if (alone.message != team.message) {
    std::fprintf(stderr, "alone: '%s' after %zu bytes\nteam: '%s' after %zu bytes\n",
                 alone.message.c_str(), alone.data.size(), team.message.c_str(), team.data.size());
  }
  FUZZ_CHECK(alone.message == team.message);
  // A failure hands out no bytes of its block, and blocks end at different places on each side.
  if (alone.message.empty()) FUZZ_CHECK(alone.data == team.data);
  return 0;
}
