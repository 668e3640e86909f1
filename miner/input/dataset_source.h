#ifndef LODE_MINER_INPUT_DATASET_SOURCE_H_
#define LODE_MINER_INPUT_DATASET_SOURCE_H_

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "common/status.h"
#include "common/waiting_read.h"
#include "miner/input/bzip2_decoder.h"
#include "miner/input/dataset_codec.h"
#include "miner/input/gzip_chunks.h"
#include "miner/input/gzip_decoder.h"
#include "miner/input/read_ahead.h"
#include "miner/input/unit_decode.h"
#include "miner/input/xz_decoder.h"
#include "miner/input/zstd_decoder.h"

namespace ARL {

// The most first bytes that dataset_codec_of looks at (the xz magic's length).
inline constexpr std::size_t kCodecMagicSize = 6;

// Closes the descriptor it holds when it goes away.
struct tagFileHandle {
  int fd = -1;

  tagFileHandle() = default;
  explicit tagFileHandle(int descriptor) : fd(descriptor) {}
  ~tagFileHandle();
  tagFileHandle(const tagFileHandle&) = delete;
  tagFileHandle& operator=(const tagFileHandle&) = delete;
};

// What a progress line shows of a read, kept as the bytes come (a read of a pipe at a time, a
// decoded piece at a time) and readable from any thread: the bytes of data (after
// decompression) and the line feeds among them, which are counted only when count_lines was set
// before the first read.
struct tagLiveCounts {
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<std::uint64_t> line_feeds{0};
  bool count_lines = false;
};

// The file of a dataset and the state of its decoder. Used by one thread at a time: the reading
// thread, or the read-ahead thread while there is one.
struct tagDatasetInput {
  std::string name;
  DatasetCodec codec = DatasetCodec::plain;
  tagFileHandle file;
  // Bytes taken from the file so far.
  std::uint64_t bytes_read = 0;
  // The first bytes of the file, read at the open to tell the codec and counted in bytes_read
  // then; handed out again, from head_begin, before anything else is read.
  std::array<char, kCodecMagicSize> head{};
  std::size_t head_begin = 0;
  std::size_t head_end = 0;
  // Compressed bytes read from the file and not yet decoded: window[begin, end), window being
  // buffer or a block of prefetch. capacity, the most bytes handed to the decoder at a time, may
  // be lowered after the open, before the first read (tests do, so that the decoder's input
  // ends at every byte).
  std::unique_ptr<char[]> buffer;
  const char* window = nullptr;
  std::size_t capacity = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool at_end = false;
  std::unique_ptr<tagGzipDecoder, tagGzipDecoderFree> gzip;
  std::unique_ptr<tagZstdDecoder, tagZstdDecoderFree> zstd;
  std::unique_ptr<tagXzDecoder, tagXzDecoderFree> xz;
  std::unique_ptr<tagBzip2Decoder, tagBzip2DecoderFree> bzip2;
  // gzip through ISA-L leaves the CRC-32 of its members to the reading thread (check_gzip), so
  // that it is not computed on the decoding thread, which bounds a run: the decoder's member log
  // is moved here after each decoded piece, before the bytes are handed on.
  bool gzip_check_deferred = false;
  std::mutex gzip_log_mutex;
  tagGzipMemberLog gzip_log;
  tagLiveCounts live;
  // An eventfd that the reader sets when it goes away while the read-ahead thread decodes a
  // stream: a read of the file that waits for bytes waits in poll() with it, and ends when it is
  // set.
  tagFileHandle wake;
  // The run's stop flag, or null: once it is true, no read starts and a read that waits for a
  // stream's bytes ends within kStopCheckPeriod, with status_stopped().
  const std::atomic<bool>* stop = nullptr;
  // The file is standard input and a stream, whose mode is shared with other processes and left
  // as it is (waiting_read.h); a stream opened by its name is read in O_NONBLOCK mode.
  bool shared_stream = false;
  // A compressed regular file decoded ahead is read by a thread of its own (started with the
  // decoding thread; null without it), so that the kernel's copy of the reads is off the
  // decoding thread, which bounds a run; the decoder takes its blocks as they are. Only that
  // thread reads the file (and changes bytes_read) then. file_position is the file bytes read up
  // to the compressed bytes the decoder has, kept by the decoding side whichever thread reads.
  // prefetch is declared last, so that its thread ends before the members it reads go away.
  std::uint64_t file_position = 0;
  std::unique_ptr<tagReadAhead> prefetch;
};

// The size from which a compressed regular file is decoded by a team of threads.
inline constexpr std::uint64_t kUnitsFromBytes = std::uint64_t{1} << 20;

// An opened dataset: a regular file, or a stream (pipe, FIFO, character device) read to its end,
// either one plain or compressed. Its counters are only changed by read_dataset_block, and may be
// read from any thread as progress (the thread that shows a block's progress need not be the one
// that read it).
struct tagDatasetSource {
  std::string name;
  DatasetCodec codec = DatasetCodec::plain;
  // A pipe, FIFO or device: no size is known beforehand.
  bool is_stream = false;
  // The size of the file in bytes (compressed bytes for a compressed file); 0 for a stream.
  std::uint64_t total_bytes = 0;
  // Bytes taken from the file so far (compressed bytes for a compressed file).
  std::atomic<std::uint64_t> bytes_read{0};
  // Bytes of data handed out so far (after decompression).
  std::atomic<std::uint64_t> bytes_delivered{0};
  // Set once the end of the data has been handed out; every later read gives 0 bytes.
  bool at_end = false;
  tagDatasetInput input;
  // Compressed data, of a regular file or a stream, is decoded on a thread of its own, a few
  // blocks ahead of the reader, from the first read on; null before it and for plain data.
  // Declared after input, so that the thread is ended before input goes away.
  std::unique_ptr<tagReadAhead> read_ahead;
  // The system refused the read-ahead thread (a process or memory limit): the reader decodes the
  // data itself.
  bool decode_here = false;
  // The reader's check of gzip data against its trailers, when the decoder leaves it.
  tagGzipCheck gzip_check;
  // The threads that decode compressed data: a regular file's gzip members or zstd frames on a
  // team of their own (units), an xz stream's blocks by liblzma's threads; 1 decodes on the
  // read-ahead thread alone. Set at the open from the run's default thread count (no more than
  // half the cores, at least two); may be changed before the first read.
  std::size_t decode_threads = 1;
  // The threads the decoder made at the open was made for.
  std::size_t decoder_threads = 1;
  // A regular file shorter than this is decoded on the read-ahead thread whatever the threads:
  // a team would cost more to start than it saves. May be lowered before the first read.
  std::uint64_t units_from_bytes = kUnitsFromBytes;
  // The compressed bytes of each chunk a single gzip member is inflated in by the team of
  // chunks; may be changed before the first read.
  std::size_t gzip_chunk_bytes = kGzipChunkBytes;
  // Set at the first read of compressed data.
  bool decoding_started = false;
  // The team that decodes a regular file's units, from the first read on; null without one.
  // Declared last, so that its threads end before anything they read goes away.
  std::unique_ptr<tagUnitDecode> units;
  // The team that inflates a regular file's single gzip member in chunks, from the first read on;
  // null without one.
  std::unique_ptr<tagGzipChunks> chunks;
};

// How long opening a FIFO waits for its writer before it tells its caller so.
inline constexpr std::chrono::milliseconds kWriterNoticeDelay{1000};

// Told of a wait for a FIFO's writer: with true once the wait has lasted the notice delay, and
// with false when the writer has come (only after a call with true).
using WriterWait = std::function<void(bool waiting)>;

// Opens the dataset called name for reading: a regular file, a pipe or FIFO (also one named
// /dev/fd/N), or a character device, whatever its name; data that starts with the magic bytes
// of gzip, zstd, xz or bzip2 is decompressed as it is read (the first bytes are read here, so
// the open of a pipe waits for them or for its end). A FIFO of the file system is waited for as cat
// waits for it: until a writer has opened it and written to it or closed it again (a writer that
// closes without data makes an empty dataset); on_wait, when given, hears of a wait longer than
// notice_delay. A pipe (standard input, /dev/fd/N) is read until its writer closes it. On success
// source holds the opened dataset. The name "-" is standard input (as a stream or a file, whatever
// it is). Fails with "cannot read '<name>': <reason>" when the name cannot be opened or names a
// directory. stop, when given, is the run's stop flag, which ends the wait for a writer or for
// the first bytes within kStopCheckPeriod (status_stopped()) and every later read of the source
// as read_dataset_block says; it must outlive the source.
[[nodiscard]] tagStatus open_dataset_source(
    const std::string& name, std::unique_ptr<tagDatasetSource>& source,
    const WriterWait& on_wait = {}, std::chrono::milliseconds notice_delay = kWriterNoticeDelay,
    const std::atomic<bool>* stop = nullptr);

// Fills buffer with the next bytes of the dataset, decompressed, in file order, and sets got to
// their number. got is buffer.size() except at the end of the data: a block shorter than the
// buffer is the last one, and every call after it gives got == 0. Fails with "cannot read
// '<name>': <reason>" on a read error ("corrupt <codec> data", "unexpected end of <codec> data"
// with gzip, zstd, xz or bzip2 for codec, "out of memory", or the system's text); got is 0 then.
// With a stop flag given at the open, fails with status_stopped() once it is true: the flag is
// looked at at every call, before every read of the file (also on the read-ahead threads), and
// every kStopCheckPeriod while a stream keeps a read waiting, so a silent or trickling stream,
// or a slow file, ends a call within that period or one read of the file.
// REQUIRES: buffer is not empty.
[[nodiscard]] tagStatus read_dataset_block(tagDatasetSource& source, std::span<char> buffer,
                                           std::size_t& got);

// Returns the codec whose magic bytes head starts with: gzip 1f 8b, zstd 28 b5 2f fd or a
// skippable frame 5X 2a 4d 18, xz fd 37 7a 58 5a 00, bzip2 "BZh" and a digit 1 to 9; plain for
// anything else, a head shorter than every magic among them.
DatasetCodec dataset_codec_of(std::span<const char> head);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_DATASET_SOURCE_H_
