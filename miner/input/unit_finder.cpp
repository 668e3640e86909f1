#include "miner/input/unit_finder.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <memory>

namespace ARL {

namespace {

// Reads count bytes at offset into bytes; false when the file ends before them or a read fails
// (either way no unit is found there).
bool read_at(int fd, std::uint64_t offset, unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t got = ::pread(fd, bytes, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

std::uint32_t little_endian(const unsigned char* bytes, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i > 0; --i) value = value << 8 | bytes[i - 1];
  return value;
}

// zstd's format: the magic of a frame and of skippable frames (the low 4 bits free), the sizes
// of the fields a frame header descriptor announces, and a block header's fields.
constexpr std::uint32_t kZstdMagic = 0xfd2fb528;
constexpr std::uint32_t kSkippableMagic = 0x184d2a50;
constexpr std::array<std::size_t, 4> kDictionaryIdSizes = {0, 1, 2, 4};
constexpr std::array<std::size_t, 4> kContentSizeSizes = {0, 2, 4, 8};
constexpr std::size_t kBlockHeaderSize = 3;
constexpr std::size_t kChecksumSize = 4;
constexpr unsigned kRleBlock = 1;
constexpr unsigned kReservedBlock = 3;

// The end of the zstd frame at from, walked by its header and block headers.
bool zstd_frame_end(int fd, std::uint64_t size, std::uint64_t from, std::uint64_t& end) {
  std::array<unsigned char, 8> head{};
  if (!read_at(fd, from, head.data(), head.size())) return false;
  const std::uint32_t magic = little_endian(head.data(), 4);
  if ((magic & 0xfffffff0) == kSkippableMagic) {
    end = from + 8 + little_endian(head.data() + 4, 4);
    return end <= size;
  }
  if (magic != kZstdMagic) return false;
  const unsigned descriptor = head[4];
  const bool single_segment = (descriptor & 0x20) != 0;
  const bool checksum = (descriptor & 0x04) != 0;
  const unsigned content_flag = descriptor >> 6;
  const std::size_t content_size =
      content_flag == 0 && single_segment ? 1 : kContentSizeSizes[content_flag];
  std::uint64_t at =
      from + 5 + (single_segment ? 0 : 1) + kDictionaryIdSizes[descriptor & 3] + content_size;
  for (;;) {
    std::array<unsigned char, kBlockHeaderSize> block{};
    if (!read_at(fd, at, block.data(), block.size())) return false;
    const std::uint32_t header = little_endian(block.data(), block.size());
    const unsigned type = header >> 1 & 3;
    if (type == kReservedBlock) return false;
    at += kBlockHeaderSize + (type == kRleBlock ? 1 : header >> 3);
    if (at > size) return false;
    if ((header & 1) != 0) break;
  }
  end = at + (checksum ? kChecksumSize : 0);
  return end <= size;
}

// gzip's header: its fixed part, the flags, and the subfield of bgzip's extra field that holds
// the member's length less one.
constexpr std::size_t kGzipHeaderSize = 10;
constexpr unsigned char kReservedFlags = 0xe0;
constexpr unsigned char kExtraFlag = 0x04;
constexpr std::size_t kBgzipExtraSize = 6;

// Whether the bytes at header (kGzipHeaderSize of them) look like the start of a member as gzip,
// zlib, pigz and bgzip write them.
bool looks_like_member(const unsigned char* header) {
  const unsigned char xfl = header[8];
  const unsigned char os = header[9];
  return header[0] == 0x1f && header[1] == 0x8b && header[2] == 0x08 &&
         (header[3] & kReservedFlags) == 0 && (xfl == 0 || xfl == 2 || xfl == 4) &&
         (os <= 13 || os == 255);
}

// The end of the bgzip member at from, told by its BC subfield; false for any other member.
bool bgzip_member_end(int fd, std::uint64_t size, std::uint64_t from, std::uint64_t& end) {
  std::array<unsigned char, kGzipHeaderSize + 2 + kBgzipExtraSize> head{};
  if (!read_at(fd, from, head.data(), head.size())) return false;
  if (!looks_like_member(head.data()) || (head[3] & kExtraFlag) == 0) return false;
  const unsigned char* extra = head.data() + kGzipHeaderSize;
  if (little_endian(extra, 2) != kBgzipExtraSize || extra[2] != 'B' || extra[3] != 'C' ||
      little_endian(extra + 4, 2) != 2) {
    return false;
  }
  end = from + little_endian(extra + 6, 2) + 1;
  return end <= size;
}

// The first offset after from where a gzip member may start, by its header's bytes.
bool next_member_header(int fd, std::uint64_t size, std::uint64_t from, std::uint64_t& next) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  const auto piece = std::make_unique_for_overwrite<unsigned char[]>(kPiece);
  std::uint64_t at = from + 1;
  while (at + kGzipHeaderSize <= size) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - at));
    if (!read_at(fd, at, piece.get(), count)) return false;
    // Pieces overlap by a header less one byte, so a header across two is seen in the second.
    const std::size_t starts = count - kGzipHeaderSize + 1;
    for (std::size_t i = 0; i < starts; ++i) {
      const void* found = std::memchr(piece.get() + i, 0x1f, starts - i);
      if (found == nullptr) break;
      i = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - piece.get());
      if (looks_like_member(piece.get() + i)) {
        next = at + i;
        return true;
      }
    }
    at += starts;
  }
  return false;
}

}  // namespace

bool find_next_unit(DatasetCodec codec, int fd, std::uint64_t size, std::uint64_t from,
                    std::uint64_t& next) {
  assert(codec == DatasetCodec::gzip || codec == DatasetCodec::zstd);
  bool found = false;
  if (codec == DatasetCodec::zstd) {
    found = zstd_frame_end(fd, size, from, next);
  } else {
    found = bgzip_member_end(fd, size, from, next) || next_member_header(fd, size, from, next);
  }
  return found && next > from && next < size;
}

bool several_units(DatasetCodec codec, int fd, std::uint64_t size, std::uint64_t first) {
  std::uint64_t next = 0;
  if (codec == DatasetCodec::zstd) return find_next_unit(codec, fd, size, first, next);
  if (bgzip_member_end(fd, size, first, next)) return true;
  return next_member_header(fd, std::min(size, first + kUnitLookAhead), first, next);
}

}  // namespace ARL
