#ifndef LODE_MINER_INPUT_GZIP_CHUNKS_H_
#define LODE_MINER_INPUT_GZIP_CHUNKS_H_

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/status.h"
#include "miner/input/decode_step.h"
#include "miner/input/deflate_blocks.h"
#include "miner/input/gzip_decoder.h"

namespace ARL {

// One chunk of a member's deflate data: inflated by a worker from the first block found at or
// after the chunk's first byte (the member's first block for the first chunk) to the first block
// end at or after the next chunk's first byte, or to the final block; then given its window by
// the reader (the last output bytes before it), and resolved into bytes by a worker.
struct tagGzipChunk {
  std::uint64_t index = 0;
  bool inflated_done = false;
  // The bit (of the file) where the inflation started, and whether a block was found and
  // inflated to the chunk's end without a fault.
  std::uint64_t start_bit = 0;
  bool found = false;
  tagInflated inflated;
  // Set by the reader: the window, or that the chunk cannot be resolved (the reader falls back
  // when it comes to it).
  bool window_known = false;
  bool failed = false;
  std::vector<char> window;
  // Set by the worker that resolves it: the output's wide part as bytes (over the wide symbols'
  // buffer), and the CRC-32 of the chunk's whole output.
  bool resolving = false;
  bool resolved = false;
  std::span<const char> output;
  // The compressed bytes the inflation reads, with padding after them.
  std::vector<unsigned char> input;
  std::uint32_t crc = 0;
};

// A regular file's first gzip member (one deflate stream) inflated in chunks on a team of
// threads of its own: each worker takes the next chunk of compressed bytes, finds a block that
// starts in it, and inflates from there without the window before it (deflate_blocks.h); the
// reader takes the chunks in order, accepts a chunk only when it starts at the bit where the one
// before it ended (else inflates it again from there itself), gives it its window (the output
// before it, made from the chunk before's last symbols), and a worker replaces its markers with
// the window's bytes and takes its CRC-32; the reader combines the CRCs and checks them and the
// length with the member's trailer.
// What follows the member (padding, garbage, other members) is decoded by the gzip decoder as if
// it had read the member itself. Any fault (corrupt or truncated data, a trailer that does not
// match) sends the reader back to the member's start on one gzip decoder, which leaves out the
// bytes handed out already: the bytes and the faults are those of the gzip decoder on the whole
// file. Memory: at most ahead chunks (threads + 1) are held, each with its compressed bytes
// (chunk_bytes and the block that ends past them) and its output's 16-bit symbols, which the
// resolved bytes are written over; spent chunks' buffers serve the chunks after them.
struct tagGzipChunks {
  std::string name;
  int fd = -1;
  // The member's first byte, its deflate data's, and the file's end.
  std::uint64_t first = 0;
  std::uint64_t deflate_first = 0;
  std::uint64_t size = 0;
  std::size_t chunk_bytes = 0;
  std::size_t input_piece = 0;
  std::size_t ahead = 0;

  std::mutex mutex;
  // The reader waits on ready for its chunk, the workers on idle for a chunk to resolve or room
  // for one more.
  std::condition_variable ready;
  std::condition_variable idle;
  // The chunks being inflated or waiting for the reader, in order; the first is the reader's.
  // The reader has given windows to the first windowed of them.
  std::deque<std::shared_ptr<tagGzipChunk>> chunks;
  std::size_t windowed = 0;
  // Chunks handed out, whose buffers serve the chunks to come.
  std::vector<std::shared_ptr<tagGzipChunk>> spare;
  std::uint64_t next_index = 0;
  // No chunk starts before the file's end any more; the team's work is over.
  bool no_more = false;
  bool stop = false;

  // The reader's side: the bit the next chunk to be given a window must start at, and that
  // window (the last output bytes before it); whether the final block was found; the member's
  // CRC-32 and length so far, and the bytes it hands out next.
  std::uint64_t expected_bit = 0;
  std::vector<char> window;
  bool final_found = false;
  bool windows_failed = false;
  std::uint32_t crc = 0;
  std::uint64_t length = 0;
  // The bytes handed out next: the reader's chunk's resolved symbols and bytes (which its
  // inflation holds), or the gzip decoder's output.
  std::array<std::span<const char>, 2> parts;
  std::shared_ptr<tagGzipChunk> current_chunk;
  std::uint64_t handed_out = 0;
  std::uint64_t file_position = 0;
  // After the member, or after a fault: a gzip decoder on the file from serial_from on, its
  // first serial_skip bytes of output left out.
  bool serial = false;
  std::uint64_t serial_from = 0;
  std::uint64_t serial_skip = 0;
  std::unique_ptr<tagGzipDecoder, tagGzipDecoderFree> decoder;
  std::unique_ptr<char[]> piece;
  std::size_t piece_begin = 0;
  std::size_t piece_end = 0;
  bool piece_at_end = false;
  std::unique_ptr<char[]> serial_out;
  // The member ended with its trailer at the file's end, or the decoder finished; or the fault
  // the decoder stopped at, told once its bytes are handed out.
  bool member_done = false;
  bool serial_done = false;
  DecodeStep serial_fault = DecodeStep::more;

  std::vector<std::thread> workers;

  tagGzipChunks() = default;
  ~tagGzipChunks();
  tagGzipChunks(const tagGzipChunks&) = delete;
  tagGzipChunks& operator=(const tagGzipChunks&) = delete;
};

// The compressed bytes of a chunk unless told.
inline constexpr std::size_t kGzipChunkBytes = std::size_t{512} << 10;

// Readies chunks for the gzip member at byte first of the file open on fd (size bytes): reads
// its header to find its deflate data. Returns false, with nothing started, for a header this
// decoder leaves to the gzip decoder (one with a header CRC or reserved flags, or one that is
// cut short).
bool gzip_chunks_open(tagGzipChunks& chunks, int fd, std::uint64_t size, std::uint64_t first);

// Starts threads workers. Throws std::system_error when the system refuses a thread (those
// started are ended by the destructor).
// REQUIRES: gzip_chunks_open returned true; threads >= 1, chunk_bytes >= 1, input_piece >= 1.
void gzip_chunks_start(tagGzipChunks& chunks, std::size_t threads);

// Fills buffer with the next decoded bytes and sets got (buffer.size() except at the end of the
// data) and file_position (the compressed bytes decoded up to the last bytes given). Fails as
// the gzip decoder on the whole file fails, once the bytes before the fault are handed out; got
// is 0 then. Called from one reading thread.
[[nodiscard]] tagStatus gzip_chunks_take(tagGzipChunks& chunks, std::span<char> buffer,
                                         std::size_t& got, std::uint64_t& file_position);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_GZIP_CHUNKS_H_
