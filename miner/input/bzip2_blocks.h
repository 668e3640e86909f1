#ifndef LODE_MINER_INPUT_BZIP2_BLOCKS_H_
#define LODE_MINER_INPUT_BZIP2_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace ARL {

// What starts at a bit of a bzip2 file: a block (its 48-bit magic, its CRC, its Huffman-coded
// data up to the next magic) or the end of a stream (its magic and the stream's combined CRC).
enum class Bzip2Unit { block, stream_end };

// A unit of a bzip2 file found by its magic: where it starts and ends, in bits from the file's
// start, and the CRC it holds (the block's, or the stream's combined CRC).
struct tagBzip2Unit {
  Bzip2Unit kind = Bzip2Unit::block;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t crc = 0;
};

// The bytes of a stream's header: "BZh" and the level digit.
inline constexpr std::size_t kBzip2HeaderBytes = 4;

// The most bits a block may take before the next magic: a block of 900 kB that does not
// compress, and its tables. A longer one is not read by blocks.
inline constexpr std::uint64_t kMostBzip2BlockBits = std::uint64_t{1100} << 13;

// Reads the unit whose magic starts at bit start of the file open on fd (size bytes). A block
// ends where the next magic (of a block or of a stream's end) starts, as found by searching the
// bits after it; a stream's end ends at the next byte boundary after its CRC, and the unit after
// it is the first block or end of the next stream, after its four-byte header, when one follows
// ("BZh" and a level digit, then a magic): end is then that unit's start, or the file's end in
// bits. Returns false when no magic starts at start, a block's next magic is not found within
// kMostBzip2BlockBits or before the file's end, or what follows a stream's end is neither the
// file's end nor another stream: the units are then not read this way.
bool read_bzip2_unit(int fd, std::uint64_t size, std::uint64_t start, tagBzip2Unit& unit);

// The bzip2 stream of the one block unit: a stream header of the largest level, the block's
// bits, and a stream end whose combined CRC is the block's CRC, read from the file open on fd.
// Returns false when a read fails.
bool bzip2_block_stream(int fd, const tagBzip2Unit& unit, std::string& stream);

// The combined CRC of a stream after one more block of crc, from the combined CRC before it.
std::uint32_t bzip2_combine_crc(std::uint32_t combined, std::uint32_t crc);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_BZIP2_BLOCKS_H_
