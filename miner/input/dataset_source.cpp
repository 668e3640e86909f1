#include "miner/input/dataset_source.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "common/core_count.h"
#include "miner/input/unit_finder.h"

namespace ARL {

namespace {

// Compressed bytes are read from the file in pieces of this size; large enough that a read is
// rare next to the decoding, small enough to stay in the cache.
constexpr std::size_t kCompressedInputSize = std::size_t{256} << 10;

bool starts_with(std::span<const char> head, std::string_view magic) {
  return head.size() >= magic.size() && std::string_view(head.data(), magic.size()) == magic;
}

// Reads up to buffer.size() bytes from the file's descriptor, at least one unless the file has
// ended. A stream's wait for bytes ends when the reader goes away (the wake event) or the run is
// stopped.
tagStatus read_file(tagDatasetInput& input, std::span<char> buffer, std::size_t& got) {
  const tagReadWait wait{
      .wake = input.wake.fd, .stop = input.stop, .shared_stream = input.shared_stream};
  const WaitEnd end = read_waiting(input.file.fd, wait, buffer.data(), buffer.size(), got);
  if (end != WaitEnd::ready) return read_status(end, input.name);
  input.bytes_read += got;
  return status_ok();
}

// Reads up to buffer.size() bytes of the file, at least one unless the file has ended: first
// what is left of the head read at the open, then from the descriptor.
tagStatus read_some(tagDatasetInput& input, std::span<char> buffer, std::size_t& got) {
  if (input.head_begin < input.head_end) {
    got = std::min(buffer.size(), input.head_end - input.head_begin);
    std::copy_n(input.head.data() + input.head_begin, got, buffer.data());
    input.head_begin += got;
    return status_ok();
  }
  return read_file(input, buffer, got);
}

// Adds data, just read or decoded, to the input's live counts.
void count_live(tagDatasetInput& input, std::span<const char> data) {
  tagLiveCounts& live = input.live;
  live.bytes.fetch_add(data.size(), std::memory_order_relaxed);
  if (live.count_lines) {
    live.line_feeds.fetch_add(
        static_cast<std::uint64_t>(std::count(data.begin(), data.end(), '\n')),
        std::memory_order_relaxed);
  }
}

// Fills buffer with the file's bytes as they are, short only at the file's end; live says that
// they are the data (plain data), to be counted as the progress line shows it.
tagStatus read_full(tagDatasetInput& input, std::span<char> buffer, std::size_t& got, bool live) {
  got = 0;
  while (got < buffer.size()) {
    std::size_t count = 0;
    if (tagStatus status = read_some(input, buffer.subspan(got), count); !status.ok) {
      return status;
    }
    if (count == 0) break;
    if (live) count_live(input, buffer.subspan(got, count));
    got += count;
  }
  return status_ok();
}

// Reads the first bytes of the file into its head, up to the longest magic or the file's end.
tagStatus read_head(tagDatasetInput& input) {
  while (input.head_end < input.head.size()) {
    std::size_t count = 0;
    const std::span<char> rest(input.head.data() + input.head_end,
                               input.head.size() - input.head_end);
    if (tagStatus status = read_file(input, rest, count); !status.ok) return status;
    if (count == 0) break;
    input.head_end += count;
  }
  return status_ok();
}

DecodeStep decode(tagDatasetInput& input, std::span<const char>& in, std::span<char> out,
                  std::size_t& produced) {
  switch (input.codec) {
    case DatasetCodec::gzip:
      return gzip_decode(*input.gzip, in, out, input.at_end, produced);
    case DatasetCodec::zstd:
      return zstd_decode(*input.zstd, in, out, input.at_end, produced);
    case DatasetCodec::xz:
      return xz_decode(*input.xz, in, out, input.at_end, produced);
    case DatasetCodec::bzip2:
      return bzip2_decode(*input.bzip2, in, out, input.at_end, produced);
    case DatasetCodec::plain:
      break;
  }
  assert(false && "plain data is not decoded");
  return DecodeStep::corrupt;
}

// Makes the decoder of the input's codec, xz's on threads threads; false when memory ran out.
bool create_decoder(tagDatasetInput& input, std::size_t threads) {
  switch (input.codec) {
    case DatasetCodec::gzip:
      input.gzip = gzip_decoder_create();
      return input.gzip != nullptr;
    case DatasetCodec::zstd:
      input.zstd = zstd_decoder_create();
      return input.zstd != nullptr;
    case DatasetCodec::xz:
      input.xz = xz_decoder_create(threads);
      return input.xz != nullptr;
    case DatasetCodec::bzip2:
      input.bzip2 = bzip2_decoder_create();
      return input.bzip2 != nullptr;
    case DatasetCodec::plain:
      break;
  }
  return true;
}

// Fills the input's window with the next compressed bytes: a block of the prefetch thread when
// there is one, else a read of the file into the input's buffer.
tagStatus next_compressed(tagDatasetInput& input) {
  std::span<const char> block;
  if (input.prefetch) {
    if (tagStatus status = read_ahead_borrow(*input.prefetch, block, input.file_position);
        !status.ok) {
      return status;
    }
  } else {
    std::size_t count = 0;
    const std::span<char> room(input.buffer.get(), input.capacity);
    if (tagStatus status = read_some(input, room, count); !status.ok) return status;
    block = room.first(count);
    input.file_position = input.bytes_read;
  }
  input.window = block.data();
  input.begin = 0;
  input.end = block.size();
  input.at_end = block.empty();
  return status_ok();
}

// Hands what the gzip decoder learnt of its members on to the reader, when it checks them.
void share_gzip_log(tagDatasetInput& input) {
  tagGzipMemberLog& log = gzip_member_log(*input.gzip);
  if (log.data_ends.empty() && log.trailers.empty()) return;
  const std::lock_guard lock(input.gzip_log_mutex);
  gzip_log_append(input.gzip_log, log);
}

// Checks data, the next bytes handed out, against the trailers of the gzip members they belong
// to; at_end says that the data ended with them.
tagStatus check_gzip(tagDatasetSource& source, std::span<const char> data, bool at_end) {
  tagDatasetInput& input = source.input;
  {
    const std::lock_guard lock(input.gzip_log_mutex);
    gzip_check_add_log(source.gzip_check, input.gzip_log);
  }
  if (!gzip_check_data(source.gzip_check, data) ||
      (at_end && !gzip_check_complete(source.gzip_check))) {
    return status_io_error(StatusKind::corrupt, "read", source.name, "corrupt gzip data");
  }
  return status_ok();
}

// Fills buffer with decompressed bytes, reading the file as the decoder needs it; on a failure
// got is the bytes decoded before it.
tagStatus read_compressed(tagDatasetInput& input, std::span<char> buffer, std::size_t& got) {
  got = 0;
  while (got < buffer.size()) {
    if (input.begin == input.end && !input.at_end) {
      if (tagStatus status = next_compressed(input); !status.ok) return status;
    }
    const std::size_t given = std::min(input.end - input.begin, input.capacity);
    std::span<const char> in(input.window + input.begin, given);
    std::size_t produced = 0;
    const DecodeStep step = decode(input, in, buffer.subspan(got), produced);
    input.begin += given - in.size();
    if (input.gzip_check_deferred) share_gzip_log(input);
    count_live(input, buffer.subspan(got, produced));
    got += produced;
    if (step != DecodeStep::more) return decode_step_status(step, input.name, input.codec);
  }
  return status_ok();
}

// Fills buffer with data the reading thread decodes itself.
tagStatus decode_on_reader(tagDatasetSource& source, std::span<char> buffer, std::size_t& got) {
  const tagStatus status = read_compressed(source.input, buffer, got);
  source.bytes_read = source.input.file_position;
  return status;
}

// Gives up the read-ahead thread for good, and fills buffer as decode_on_reader does.
tagStatus fall_back_to_reader(tagDatasetSource& source, std::span<char> buffer, std::size_t& got) {
  source.read_ahead.reset();
  source.decode_here = true;
  // The reader's own reads wait for the stream without the event.
  if (source.input.wake.fd >= 0) {
    ::close(source.input.wake.fd);
    source.input.wake.fd = -1;
  }
  return decode_on_reader(source, buffer, got);
}

// Starts the thread that reads the compressed file ahead of its decoding; without it (the system
// refused it) the decoding thread reads the file itself.
void start_prefetch(tagDatasetInput& input) {
  input.prefetch = std::make_unique<tagReadAhead>();
  try {
    read_ahead_start(*input.prefetch,
                     [&input](std::span<char> block, std::size_t& filled, std::uint64_t& position) {
                       tagStatus status = read_full(input, block, filled, false);
                       position = input.bytes_read;
                       return status;
                     });
  } catch (const std::system_error&) {
    input.prefetch.reset();
  }
}

// Fills buffer from the read-ahead thread, started at the first call, which decodes the data; on
// a failure got is the bytes taken before it.
tagStatus read_ahead_of(tagDatasetSource& source, std::span<char> buffer, std::size_t& got) {
  if (!source.read_ahead) {
    source.read_ahead = std::make_unique<tagReadAhead>();
    if (source.is_stream) {
      // A stream may make the thread wait for as long as its writer likes: the event ends that
      // wait when the reader goes away. Without it, the reader decodes the stream itself.
      source.input.wake.fd = ::eventfd(0, EFD_CLOEXEC);
      if (source.input.wake.fd < 0) return fall_back_to_reader(source, buffer, got);
      source.read_ahead->interrupt = [fd = source.input.wake.fd] {
        const std::uint64_t one = 1;
        // An eventfd's counter cannot overflow from a single write of 1.
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
      };
    }
    if (!source.is_stream) start_prefetch(source.input);
    try {
      read_ahead_start(*source.read_ahead,
                       [&input = source.input](std::span<char> block, std::size_t& filled,
                                               std::uint64_t& position) {
                         tagStatus status = read_compressed(input, block, filled);
                         position = input.file_position;
                         return status;
                       });
    } catch (const std::system_error&) {
      // The prefetch thread, if it started, goes on feeding the decoder on the reader.
      return fall_back_to_reader(source, buffer, got);
    }
  }
  std::uint64_t position = source.bytes_read;
  tagStatus status = read_ahead_take(*source.read_ahead, buffer, got, position);
  source.bytes_read = position;
  if (!status.ok) got = source.read_ahead->filled_before_failure;
  return status;
}

// The threads that decode compressed data unless told: the run's default threads, no more than
// half the cores (at least two), as the run's mining threads take the cores too and decoding
// that outruns them only takes theirs. bzip2 decodes at a tenth of the mining's pace or less, so
// the mining threads wait for it whatever it is given (asleep, taking no core): it takes them
// all.
std::size_t default_decode_threads(DatasetCodec codec) {
  const std::size_t threads = choose_thread_count();
  if (codec == DatasetCodec::bzip2) return threads;
  return std::min(threads, std::max<std::size_t>(2, count_cores() / 2));
}

// Starts the team that inflates the gzip member at byte first of a regular file in chunks; false,
// with nothing changed, for a member whose header the gzip decoder is left to read, or when the
// system refuses a thread.
bool start_chunks(tagDatasetSource& source, std::uint64_t first) {
  auto chunks = std::make_unique<tagGzipChunks>();
  chunks->name = source.name;
  chunks->chunk_bytes = source.gzip_chunk_bytes;
  chunks->input_piece = source.input.capacity;
  if (!gzip_chunks_open(*chunks, source.input.file.fd, source.total_bytes, first)) return false;
  try {
    gzip_chunks_start(*chunks, source.decode_threads);
  } catch (const std::system_error&) {
    return false;
  }
  source.chunks = std::move(chunks);
  return true;
}

// Starts the team that decodes a regular file's gzip members, zstd frames or bzip2 blocks; false,
// with nothing changed, for any other data, a small file, a gzip or zstd file of one unit
// (several_units), on one thread, or when the system refuses a thread.
bool start_units(tagDatasetSource& source) {
  tagDatasetInput& input = source.input;
  if (source.is_stream || source.decode_threads <= 1 ||
      source.total_bytes < source.units_from_bytes ||
      (source.codec != DatasetCodec::gzip && source.codec != DatasetCodec::zstd &&
       source.codec != DatasetCodec::bzip2)) {
    return false;
  }
  // The data starts where the descriptor was when the head was read (standard input may be a
  // file read from its middle).
  const off_t now = ::lseek(input.file.fd, 0, SEEK_CUR);
  if (now < static_cast<off_t>(input.head_end)) return false;
  const auto first = static_cast<std::uint64_t>(now) - input.head_end;
  if (source.codec != DatasetCodec::bzip2 &&
      !several_units(source.codec, input.file.fd, source.total_bytes, first)) {
    return source.codec == DatasetCodec::gzip && start_chunks(source, first);
  }
  auto units = std::make_unique<tagUnitDecode>();
  units->name = source.name;
  units->codec = source.codec;
  units->fd = input.file.fd;
  units->first = first;
  units->size = source.total_bytes;
  units->input_piece = input.capacity;
  try {
    unit_decode_start(*units, source.decode_threads);
  } catch (const std::system_error&) {
    return false;
  }
  source.units = std::move(units);
  return true;
}

// Readies the decoding at the first read: the team of a regular file's units, or else an xz
// decoder on the threads asked for when they differ from those of the open.
tagStatus start_decoding(tagDatasetSource& source) {
  source.decoding_started = true;
  if (start_units(source)) return status_ok();
  if (source.codec == DatasetCodec::xz && source.decode_threads != source.decoder_threads) {
    if (!create_decoder(source.input, source.decode_threads)) {
      return status_io_error(StatusKind::memory, "read", source.name, kOutOfMemory);
    }
  }
  return status_ok();
}

// Fills buffer from the team that inflates the file's gzip member in chunks.
tagStatus read_chunks(tagDatasetSource& source, std::span<char> buffer, std::size_t& got) {
  std::uint64_t position = source.bytes_read;
  tagStatus status = gzip_chunks_take(*source.chunks, buffer, got, position);
  source.bytes_read = position;
  count_live(source.input, buffer.first(got));
  return status;
}

// Fills buffer from the team that decodes the file's units.
tagStatus read_units(tagDatasetSource& source, std::span<char> buffer, std::size_t& got) {
  std::uint64_t position = source.bytes_read;
  tagStatus status = unit_decode_take(*source.units, buffer, got, position);
  source.bytes_read = position;
  count_live(source.input, buffer.first(got));
  return status;
}

// Waits until the FIFO open on fd can be read without waiting: a writer has written to it or
// has closed it again (is_named_fifo); on_wait, when given, hears of a wait longer than
// notice_delay.
tagStatus wait_for_writer(int fd, const std::string& name, const WriterWait& on_wait,
                          std::chrono::milliseconds notice_delay, const std::atomic<bool>* stop) {
  WaitEnd end = wait_readable(fd, -1, stop, on_wait ? notice_delay : std::chrono::milliseconds(-1));
  if (end != WaitEnd::timed_out) return read_status(end, name);
  on_wait(true);
  end = wait_readable(fd, -1, stop);
  on_wait(false);
  return read_status(end, name);
}

}  // namespace

tagFileHandle::~tagFileHandle() {
  if (fd >= 0) ::close(fd);
}

DatasetCodec dataset_codec_of(std::span<const char> head) {
  using namespace std::string_view_literals;
  if (starts_with(head, "\x1f\x8b"sv)) return DatasetCodec::gzip;
  if (starts_with(head, "\x28\xb5\x2f\xfd"sv)) return DatasetCodec::zstd;
  // A skippable frame: 0x184D2A50 to 0x184D2A5F, little-endian.
  if (head.size() >= 4 && (static_cast<unsigned char>(head[0]) & 0xf0) == 0x50 &&
      starts_with(head.subspan(1), "\x2a\x4d\x18"sv)) {
    return DatasetCodec::zstd;
  }
  if (starts_with(head, "\xfd\x37\x7a\x58\x5a\x00"sv)) return DatasetCodec::xz;
  if (starts_with(head, "BZh"sv) && head.size() >= 4 && head[3] >= '1' && head[3] <= '9') {
    return DatasetCodec::bzip2;
  }
  return DatasetCodec::plain;
}

tagStatus open_dataset_source(const std::string& name, std::unique_ptr<tagDatasetSource>& source,
                              const WriterWait& on_wait, std::chrono::milliseconds notice_delay,
                              const std::atomic<bool>* stop) {
  auto opened = std::make_unique<tagDatasetSource>();
  opened->name = name;
  tagDatasetInput& input = opened->input;
  input.name = name;
  input.stop = stop;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, which is waited for below,
  // where the wait can be told of and stopped. The descriptor is the source's own, so it stays
  // in that mode: a read that finds no bytes then waits in poll(), where the stop flag and the
  // read-ahead's wake event can end it (a regular file reads as ever).
  // "-" is standard input, read through a descriptor of its own so that closing the source
  // leaves descriptor 0 alone; its mode is shared with other processes and is not changed.
  input.file.fd = name == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                              : ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (input.file.fd < 0) return status_io_errno("read", name, errno);
  struct stat info {};
  if (::fstat(input.file.fd, &info) != 0) return status_io_errno("read", name, errno);
  if (S_ISDIR(info.st_mode)) return status_io_errno("read", name, EISDIR);
  if (name != "-" && is_named_fifo(input.file.fd, info)) {
    if (tagStatus waited = wait_for_writer(input.file.fd, name, on_wait, notice_delay, stop);
        !waited.ok) {
      return waited;
    }
  }
  opened->is_stream = !S_ISREG(info.st_mode);
  input.shared_stream = name == "-" && opened->is_stream;
  opened->total_bytes = opened->is_stream ? 0 : static_cast<std::uint64_t>(info.st_size);
  // The codec is told by the first bytes, which the plain reader or the decoder then takes from
  // the head before it reads on.
  if (tagStatus status = read_head(input); !status.ok) return status;
  input.codec = dataset_codec_of(std::span<const char>(input.head.data(), input.head_end));
  opened->codec = input.codec;
  if (opened->codec != DatasetCodec::plain) {
    input.capacity = kCompressedInputSize;
    input.buffer = std::make_unique_for_overwrite<char[]>(kCompressedInputSize);
    opened->decode_threads = default_decode_threads(opened->codec);
    opened->decoder_threads = opened->decode_threads;
    if (!create_decoder(input, opened->decode_threads)) {
      return status_io_error(StatusKind::memory, "read", name, kOutOfMemory);
    }
    if (input.codec == DatasetCodec::gzip) {
      input.gzip_check_deferred = gzip_decoder_defer_check(*input.gzip);
    }
    input.file_position = input.bytes_read;
  }
  source = std::move(opened);
  return status_ok();
}

tagStatus read_dataset_block(tagDatasetSource& source, std::span<char> buffer, std::size_t& got) {
  assert(!buffer.empty());
  got = 0;
  if (stop_asked(source.input.stop)) return status_stopped();
  if (source.at_end) return status_ok();
  tagStatus status;
  if (source.codec == DatasetCodec::plain) {
    status = read_full(source.input, buffer, got, true);
    source.bytes_read = source.input.bytes_read;
  } else if (!source.decoding_started && !(status = start_decoding(source)).ok) {
    // The decoder for the threads asked for could not be made.
  } else if (source.units) {
    status = read_units(source, buffer, got);
  } else if (source.chunks) {
    status = read_chunks(source, buffer, got);
  } else if (source.decode_here) {
    status = decode_on_reader(source, buffer, got);
  } else {
    status = read_ahead_of(source, buffer, got);
  }
  // On a failure got is the bytes before it: a member among them that does not match its trailer
  // is the first fault of the data.
  if (source.input.gzip_check_deferred && !source.units && !source.chunks) {
    if (tagStatus checked = check_gzip(source, buffer.first(got), status.ok && got < buffer.size());
        !checked.ok) {
      status = std::move(checked);
    }
  }
  if (!status.ok) {
    got = 0;
    return status;
  }
  source.bytes_delivered += got;
  source.at_end = got < buffer.size();
  return status_ok();
}

}  // namespace ARL
