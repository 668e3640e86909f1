#include "miner/input/bzip2_blocks.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

namespace ARL {

namespace {

// The magics of bzip2's units (the BCD digits of pi and of the square root of pi), their length
// in bits, and the bits of a CRC.
constexpr std::uint64_t kBlockMagic = 0x314159265359;
constexpr std::uint64_t kStreamEndMagic = 0x177245385090;
constexpr unsigned kMagicBits = 48;
constexpr unsigned kCrcBits = 32;
constexpr std::uint64_t kMagicMask = (std::uint64_t{1} << kMagicBits) - 1;

// Reads up to count bytes at offset into bytes; returns the count read (short at the file's end),
// or -1 when a read fails.
std::ptrdiff_t read_at(int fd, std::uint64_t offset, unsigned char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(done);
}

// The count bits (at most 57) of the file from bit at, the first the highest; false past the end.
bool read_bits(int fd, std::uint64_t size, std::uint64_t at, unsigned count, std::uint64_t& bits) {
  std::array<unsigned char, 8> bytes{};
  const std::uint64_t first = at / 8;
  const std::size_t wanted = (at % 8 + count + 7) / 8;
  if (first + wanted > size ||
      read_at(fd, first, bytes.data(), wanted) != static_cast<std::ptrdiff_t>(wanted)) {
    return false;
  }
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < wanted; ++i) word = word << 8 | bytes[i];
  const std::size_t below = wanted * 8 - at % 8 - count;
  bits = word >> below & ((std::uint64_t{1} << count) - 1);
  return true;
}

// The first bit at or after from where a block's or a stream end's magic starts, searched no
// further than limit bits; false when none is found.
bool next_magic(int fd, std::uint64_t size, std::uint64_t from, std::uint64_t limit,
                std::uint64_t& found) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  const auto piece = std::make_unique_for_overwrite<unsigned char[]>(kPiece + 8);
  std::uint64_t byte = from / 8;
  const std::uint64_t last = std::min(size * 8, limit) / 8;
  while (byte < last) {
    const std::ptrdiff_t got = read_at(fd, byte, piece.get(), kPiece + 8);
    if (got < 8) return false;
    const auto whole = static_cast<std::size_t>(got) - 7;
    std::uint64_t window = 0;
    for (std::size_t i = 0; i < 7; ++i) window = window << 8 | piece[i];
    for (std::size_t i = 0; i < std::min<std::size_t>(whole, kPiece); ++i) {
      // window: the 64 bits from byte + i; the magic may start at any of its first 8 bits.
      window = window << 8 | piece[i + 7];
      for (unsigned shift = 0; shift < 8; ++shift) {
        const std::uint64_t candidate = window >> (16 - shift) & kMagicMask;
        if (candidate != kBlockMagic && candidate != kStreamEndMagic) continue;
        const std::uint64_t at = (byte + i) * 8 + shift;
        if (at < from) continue;
        found = at;
        return true;
      }
    }
    byte += std::min<std::size_t>(whole, kPiece);
  }
  return false;
}

// Whether a stream header ("BZh" and a level digit) starts at byte offset.
bool stream_header_at(int fd, std::uint64_t size, std::uint64_t offset) {
  std::array<unsigned char, kBzip2HeaderBytes> header{};
  if (offset + kBzip2HeaderBytes > size ||
      read_at(fd, offset, header.data(), header.size()) != kBzip2HeaderBytes) {
    return false;
  }
  return header[0] == 'B' && header[1] == 'Z' && header[2] == 'h' && header[3] >= '1' &&
         header[3] <= '9';
}

// Appends count bits (at most 57) to stream at bit length bits, the first the highest.
void append_bits(std::string& stream, std::uint64_t& length, std::uint64_t bits, unsigned count) {
  for (unsigned i = count; i > 0; --i) {
    if (length % 8 == 0) stream.push_back('\0');
    if ((bits >> (i - 1) & 1) != 0) {
      stream.back() =
          static_cast<char>(static_cast<unsigned char>(stream.back()) | (0x80u >> (length % 8)));
    }
    ++length;
  }
}

}  // namespace

bool read_bzip2_unit(int fd, std::uint64_t size, std::uint64_t start, tagBzip2Unit& unit) {
  std::uint64_t magic = 0;
  std::uint64_t crc = 0;
  if (!read_bits(fd, size, start, kMagicBits, magic) ||
      !read_bits(fd, size, start + kMagicBits, kCrcBits, crc)) {
    return false;
  }
  unit.start = start;
  unit.crc = static_cast<std::uint32_t>(crc);
  const std::uint64_t after = start + kMagicBits + kCrcBits;
  if (magic == kBlockMagic) {
    unit.kind = Bzip2Unit::block;
    return next_magic(fd, size, after, after + kMostBzip2BlockBits, unit.end);
  }
  if (magic != kStreamEndMagic) return false;
  unit.kind = Bzip2Unit::stream_end;
  const std::uint64_t next = (after + 7) / 8;
  if (next == size) {
    unit.end = size * 8;
    return true;
  }
  // Another stream: its first unit starts right after its header.
  if (!stream_header_at(fd, size, next)) return false;
  unit.end = (next + kBzip2HeaderBytes) * 8;
  std::uint64_t first_magic = 0;
  return read_bits(fd, size, unit.end, kMagicBits, first_magic) &&
         (first_magic == kBlockMagic || first_magic == kStreamEndMagic);
}

bool bzip2_block_stream(int fd, const tagBzip2Unit& unit, std::string& stream) {
  const std::uint64_t first_byte = unit.start / 8;
  const auto shift = static_cast<unsigned>(unit.start % 8);
  const std::uint64_t bits = unit.end - unit.start;
  // The block's bytes, and one more for the shift.
  const std::size_t count = static_cast<std::size_t>((unit.start % 8 + bits + 7) / 8) + 1;
  const auto piece = std::make_unique<unsigned char[]>(count);
  const std::ptrdiff_t got = read_at(fd, first_byte, piece.get(), count);
  if (got < 0 || static_cast<std::uint64_t>(got) * 8 < unit.end - first_byte * 8) return false;
  // A header of the largest level, then the block's bits moved to start on a byte; the bits past
  // its end are cleared, and the stream's end is written after them.
  stream = "BZh9";
  const std::size_t whole = static_cast<std::size_t>((bits + 7) / 8);
  stream.reserve(stream.size() + whole + 12);
  for (std::size_t i = 0; i < whole; ++i) {
    const unsigned byte = (static_cast<unsigned>(piece[i]) << shift |
                           static_cast<unsigned>(piece[i + 1]) >> (8 - shift)) &
                          0xff;
    stream.push_back(static_cast<char>(byte));
  }
  std::uint64_t length = stream.size() * 8 - (whole * 8 - bits);
  if (length % 8 != 0) {
    const unsigned kept = 0xffu << (8 - length % 8);
    stream.back() = static_cast<char>(static_cast<unsigned char>(stream.back()) & kept);
  }
  stream.resize((length + 7) / 8);
  append_bits(stream, length, kStreamEndMagic, kMagicBits);
  append_bits(stream, length, unit.crc, kCrcBits);
  return true;
}

std::uint32_t bzip2_combine_crc(std::uint32_t combined, std::uint32_t crc) {
  return (combined << 1 | combined >> 31) ^ crc;
}

}  // namespace ARL
