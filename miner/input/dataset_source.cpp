#include "miner/input/dataset_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>

namespace {

// Compressed bytes are read from the file in pieces of this size; large enough that a read is
// rare next to the decoding, small enough to stay in the cache.
constexpr std::size_t kCompressedInputSize = std::size_t{256} << 10;

bool ends_with(const std::string& name, std::string_view ending) {
  return name.size() > ending.size() && std::string_view(name).ends_with(ending);
}

// Reads up to buffer.size() bytes from the file, at least one unless the file has ended.
tagStatus read_some(tagDatasetSource& source, std::span<char> buffer, std::size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t count = ::read(source.file.fd, buffer.data(), buffer.size());
    if (count >= 0) {
      got = static_cast<std::size_t>(count);
      source.bytes_read += got;
      return status_ok();
    }
    if (errno != EINTR) return status_io_errno("read", source.name, errno);
  }
}

// Fills buffer with the file's bytes as they are.
tagStatus read_plain(tagDatasetSource& source, std::span<char> buffer, std::size_t& got) {
  got = 0;
  while (got < buffer.size()) {
    std::size_t count = 0;
    if (tagStatus status = read_some(source, buffer.subspan(got), count); !status.ok) {
      return status;
    }
    if (count == 0) break;
    got += count;
  }
  return status_ok();
}

const char* codec_word(DatasetCodec codec) { return codec == DatasetCodec::gzip ? "gzip" : "zstd"; }

DecodeStep decode(tagDatasetSource& source, std::span<const char>& in, std::span<char> out,
                  std::size_t& produced) {
  if (source.codec == DatasetCodec::gzip) {
    return gzip_decode(*source.gzip, in, out, source.input_at_end, produced);
  }
  return zstd_decode(*source.zstd, in, out, source.input_at_end, produced);
}

// Fills buffer with decompressed bytes, reading the file as the decoder needs it.
tagStatus read_compressed(tagDatasetSource& source, std::span<char> buffer, std::size_t& got) {
  got = 0;
  while (got < buffer.size()) {
    if (source.input_begin == source.input_end && !source.input_at_end) {
      std::size_t count = 0;
      if (tagStatus status =
              read_some(source, std::span(source.input.get(), source.input_capacity), count);
          !status.ok) {
        return status;
      }
      source.input_begin = 0;
      source.input_end = count;
      source.input_at_end = count == 0;
    }
    std::span<const char> in(source.input.get() + source.input_begin,
                             source.input_end - source.input_begin);
    std::size_t produced = 0;
    const DecodeStep step = decode(source, in, buffer.subspan(got), produced);
    source.input_begin = source.input_end - in.size();
    got += produced;
    const std::string word = codec_word(source.codec);
    switch (step) {
      case DecodeStep::more:
        break;
      case DecodeStep::finished:
        return status_ok();
      case DecodeStep::corrupt:
        return status_io_error("read", source.name, "corrupt " + word + " data");
      case DecodeStep::truncated:
        return status_io_error("read", source.name, "unexpected end of " + word + " data");
      case DecodeStep::no_memory:
        return status_io_error("read", source.name, "out of memory");
    }
  }
  return status_ok();
}

}  // namespace

tagFileHandle::~tagFileHandle() {
  if (fd >= 0) ::close(fd);
}

DatasetCodec dataset_codec_for(const std::string& name) {
  if (ends_with(name, ".gz")) return DatasetCodec::gzip;
  if (ends_with(name, ".zst")) return DatasetCodec::zstd;
  return DatasetCodec::plain;
}

tagStatus open_dataset_source(const std::string& name, std::unique_ptr<tagDatasetSource>& source) {
  auto opened = std::make_unique<tagDatasetSource>();
  opened->name = name;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is cleared below, so a
  // writer that is there is waited for while it writes, and a FIFO without one reads as empty.
  // "-" is standard input, read through a descriptor of its own so that closing the source
  // leaves descriptor 0 alone.
  opened->file.fd = name == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                : ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (opened->file.fd < 0) return status_io_errno("read", name, errno);
  struct stat info {};
  if (::fstat(opened->file.fd, &info) != 0) return status_io_errno("read", name, errno);
  if (S_ISDIR(info.st_mode)) return status_io_errno("read", name, EISDIR);
  const int flags = ::fcntl(opened->file.fd, F_GETFL);
  if (flags < 0 ||
      ((flags & O_NONBLOCK) != 0 && ::fcntl(opened->file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
    return status_io_errno("read", name, errno);
  }
  opened->is_stream = !S_ISREG(info.st_mode);
  opened->total_bytes = opened->is_stream ? 0 : static_cast<std::uint64_t>(info.st_size);
  opened->codec = dataset_codec_for(name);
  if (opened->codec != DatasetCodec::plain) {
    opened->input_capacity = kCompressedInputSize;
    opened->input = std::make_unique_for_overwrite<char[]>(kCompressedInputSize);
    if (opened->codec == DatasetCodec::gzip) {
      opened->gzip = gzip_decoder_create();
      if (!opened->gzip) return status_io_error("read", name, "out of memory");
    } else {
      opened->zstd = zstd_decoder_create();
      if (!opened->zstd) return status_io_error("read", name, "out of memory");
    }
  }
  source = std::move(opened);
  return status_ok();
}

tagStatus read_dataset_block(tagDatasetSource& source, std::span<char> buffer, std::size_t& got) {
  assert(!buffer.empty());
  got = 0;
  if (source.at_end) return status_ok();
  tagStatus status = source.codec == DatasetCodec::plain ? read_plain(source, buffer, got)
                                                         : read_compressed(source, buffer, got);
  if (!status.ok) {
    got = 0;
    return status;
  }
  source.bytes_delivered += got;
  source.at_end = got < buffer.size();
  return status_ok();
}
