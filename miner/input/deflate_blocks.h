#ifndef LODE_MINER_INPUT_DEFLATE_BLOCKS_H_
#define LODE_MINER_INPUT_DEFLATE_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace ARL {

// Raw deflate data (RFC 1951) inflated block by block from any bit offset, without the 32 KiB of
// output that came before that offset: a back-reference that reaches before the start is written
// as a marker naming the byte of that window it copies, replaced by the byte once the window is
// known (deflate_resolve). Stored, fixed and dynamic blocks are read; codes are refused as zlib
// refuses them (over-subscribed, incomplete but for a single code of one bit, a dynamic block
// without an end-of-block code).

// The window a back-reference may reach into, and the first marker: symbol kWindowMarker + i
// stands for byte i of the window before the start (0 its oldest byte).
inline constexpr std::size_t kDeflateWindow = 32768;
inline constexpr std::uint16_t kWindowMarker = 256;

// Where an inflation stopped.
enum class InflateEnd {
  // A block ended at or after the stop bit.
  stopped,
  // The final block ended.
  final_block,
  // The bits are not deflate data.
  corrupt,
  // The data ran out in the middle of a block.
  need_input,
};

// Symbols of output held in a buffer of their own, after kDeflateWindow symbols of window.
template <typename Symbol>
struct tagSymbolBuffer {
  std::unique_ptr<Symbol[]> data;
  std::size_t size = 0;
  std::size_t capacity = 0;
};

// The output of an inflation: first symbols that may hold markers, then, once the last
// kDeflateWindow symbols were all bytes (no later back-reference can reach a marker), bytes.
// Each buffer starts with kDeflateWindow symbols of window that are not output; bytes' window
// repeats the last symbols of wide.
struct tagInflated {
  tagSymbolBuffer<std::uint16_t> wide;
  tagSymbolBuffer<unsigned char> bytes;
  // The bit after the last block inflated, and how the inflation ended.
  std::uint64_t end_bit = 0;
  InflateEnd end = InflateEnd::corrupt;
  // The output expected, to make room for at first (more is made as needed).
  std::size_t expected_size = 0;

  // Output symbols of wide and bytes of bytes.
  std::span<const std::uint16_t> wide_output() const;
  std::span<const unsigned char> byte_output() const;
  std::uint64_t output_size() const { return wide_output().size() + byte_output().size(); }
};

// Compressed bytes in memory: size bytes of data (bit 0 the low bit of data[0]) followed by at
// least kDeflatePadding bytes that may be read but are not data; at_end says that nothing follows
// them in the file.
inline constexpr std::size_t kDeflatePadding = 16;
struct tagDeflateData {
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  bool at_end = false;
};

// Inflates the blocks of data from bit start on, one after another, until one ends at or after
// bit stop (or start is there already) or the final block ends; out is made anew. A corrupt
// block or one cut short by the end of data ends the inflation with what came before it.
void deflate_inflate(const tagDeflateData& data, std::uint64_t start, std::uint64_t stop,
                     tagInflated& out);

// Searches from bit from on, before bit limit, for the first bit where a dynamic block's header
// reads as valid codes and the blocks from there inflate as deflate_inflate does, to stop, to
// the final block, or to the end of data, without a fault. Returns the bit and leaves out with
// that inflation, or returns limit when no bit before it does.
std::uint64_t deflate_find_and_inflate(const tagDeflateData& data, std::uint64_t from,
                                       std::uint64_t limit, std::uint64_t stop, tagInflated& out);

// Writes symbols (wide output) to into, its markers replaced by the bytes of window, the last
// bytes of the output before the start (up to kDeflateWindow of them). Returns false when a
// marker names a byte before the window (a back-reference to before the data). into may be the
// memory of symbols itself, from its first byte: each byte is written before the symbol after it
// is read.
bool deflate_resolve(std::span<const std::uint16_t> symbols, std::span<const char> window,
                     char* into);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_DEFLATE_BLOCKS_H_
