#ifndef LODE_MINER_INPUT_UNIT_DECODE_H_
#define LODE_MINER_INPUT_UNIT_DECODE_H_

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
#include "miner/input/dataset_codec.h"
#include "miner/input/decode_step.h"
#include "miner/input/gzip_check.h"

namespace ARL {

// Decoded bytes of one unit, as a worker hands them on, with what they say of the members'
// trailers when the reader checks them (gzip through ISA-L) and the file offset the unit's
// decoder had read up to.
struct tagUnitBlock {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  tagGzipMemberLog log;
  std::uint64_t file_position = 0;
};

// The decoding of one unit (a gzip member, a zstd frame, a bzip2 block or stream end) from its
// start in the file to its end, or to the data's end or first fault: what follows a unit is the
// next one's business.
struct tagUnitJob {
  // Bytes into the file; bits for bzip2's units, which need not start on a byte.
  std::uint64_t start = 0;
  // bzip2: the unit is a stream's end, whose crc is the stream's combined CRC, or a block, whose
  // crc its data matched. serial: the rest of the file from the stream that starts at byte
  // start, on one bzip2 decoder, its first skip bytes of output left out.
  bool stream_end = false;
  std::uint32_t crc = 0;
  bool serial = false;
  std::uint64_t skip = 0;
  bool started = false;
  // The reader has moved past this job's start, or begun anew: the worker drops it.
  bool cancelled = false;
  bool done = false;
  // Once done: the decoder's last step (finished at the unit's end), the offset after the bytes
  // it took, and the failure of a read of the file.
  DecodeStep step = DecodeStep::more;
  std::uint64_t end = 0;
  tagStatus read_status;
  std::deque<tagUnitBlock> blocks;
  // The job's worker waits here for room for its next block (waiting while it does), so that
  // the reader wakes only the worker that room was made for.
  std::condition_variable room;
  bool waiting = false;
};

// A compressed regular file decoded unit by unit on a team of threads of its own: a worker finds
// where the next unit may start (find_next_unit, read_bzip2_unit) and decodes one while the
// others decode the units after it; the reader takes the units' bytes in file order. A unit
// starts where the one before it ended, so a guessed start that is not one is dropped and the
// unit at the true end is decoded then; whatever the guesses, the bytes and the faults handed
// out are those of the codec's decoder on the whole file. bzip2's blocks, found by their magic,
// are each decoded as a stream of their own and checked by their CRC, and the stream's combined
// CRC by the reader; a block that fails, or a stream whose units are not found so, is decoded
// again from the stream's start on one decoder, whose bytes (after those handed out) and faults
// are then the file's. Memory: the decoded blocks held ahead of the reader are
// bounded by a budget, the unit the reader takes from by kUnitDepth blocks; each worker holds
// one decoder and one input piece.
struct tagUnitDecode {
  std::string name;
  DatasetCodec codec = DatasetCodec::gzip;
  int fd = -1;
  // The offsets of the data's first byte and of the file's end.
  std::uint64_t first = 0;
  std::uint64_t size = 0;
  // The most compressed bytes a decoder is given at a time.
  std::size_t input_piece = 0;
  std::size_t budget_blocks = 0;

  std::mutex mutex;
  // The reader waits on ready for a block or a job's end; a worker without a job waits on idle for
  // one to take or a search to make (a worker with one waits on its job's room).
  std::condition_variable ready;
  std::condition_variable idle;
  // The jobs in file order: the first is the unit the reader takes bytes from.
  std::deque<std::shared_ptr<tagUnitJob>> jobs;
  // The next guess is searched for after the start of the last job; only one worker searches at
  // a time. A new generation (the reader begun anew) makes an older search's result void.
  bool finding = false;
  bool nothing_more = false;
  std::uint64_t generation = 0;
  // Decoded blocks held in jobs, and spent buffers to fill again.
  std::size_t held_blocks = 0;
  std::vector<std::unique_ptr<char[]>> spare;
  bool stop = false;

  // The reader's side: the block it takes bytes from, how far it has got, the check of gzip data
  // against its trailers, and the decoded bytes handed out so far.
  tagUnitBlock current;
  std::size_t taken = 0;
  bool deferred_check = false;
  tagGzipCheck gzip_check;
  std::uint64_t unit_base = 0;
  std::uint64_t handed_out = 0;
  // bzip2: the byte where the stream being handed out starts, the bytes handed out before it, and
  // the combined CRC of its blocks so far.
  std::uint64_t stream_start = 0;
  std::uint64_t stream_base = 0;
  std::uint32_t stream_crc = 0;
  bool at_end = false;

  std::vector<std::thread> workers;

  tagUnitDecode() = default;
  ~tagUnitDecode();
  tagUnitDecode(const tagUnitDecode&) = delete;
  tagUnitDecode& operator=(const tagUnitDecode&) = delete;
};

// The decoded blocks a unit's worker fills, and how many the reader's unit keeps ahead of it.
constexpr std::size_t kUnitBlockSize = std::size_t{1} << 20;
constexpr std::size_t kUnitDepth = 4;

// Starts threads workers on the file open on fd (a regular file of size bytes, codec's data from
// offset first), each reading input_piece bytes at a time. Throws std::system_error when the
// system refuses a thread (those started are ended by the destructor).
// REQUIRES: codec is gzip, zstd or bzip2; threads >= 1; input_piece >= 1.
void unit_decode_start(tagUnitDecode& decode, std::size_t threads);

// Fills buffer with the next decoded bytes and sets got (buffer.size() except at the end of the
// data) and file_position (the compressed bytes decoded up to the last bytes given). Fails with
// "cannot read '<name>': corrupt <codec> data", "unexpected end of <codec> data", "out of
// memory" or the system's text, once the bytes before the fault are handed out; got is 0 then.
// Called from one reading thread.
[[nodiscard]] tagStatus unit_decode_take(tagUnitDecode& decode, std::span<char> buffer,
                                         std::size_t& got, std::uint64_t& file_position);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_UNIT_DECODE_H_
