#include "miner/input/gzip_chunks.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <new>

#include "miner/input/dataset_codec.h"
#include "miner/input/gzip_check.h"

namespace ARL {

namespace {

// Reads count bytes at offset into bytes; the bytes read, fewer at the file's end; -1 with errno
// when a read fails.
ssize_t read_at(int fd, std::uint64_t offset, unsigned char* bytes, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t part = ::pread(fd, bytes + got, count - got, static_cast<off_t>(offset + got));
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) return -1;
    if (part == 0) break;
    got += static_cast<std::size_t>(part);
  }
  return static_cast<ssize_t>(got);
}

// gzip's header: the flags, and the optional fields they announce.
constexpr unsigned char kHeaderCrcFlag = 0x02;
constexpr unsigned char kExtraFlag = 0x04;
constexpr unsigned char kNameFlag = 0x08;
constexpr unsigned char kCommentFlag = 0x10;
constexpr unsigned char kReservedFlags = 0xe0;
constexpr std::size_t kFixedHeader = 10;
constexpr std::size_t kHeaderLook = std::size_t{64} << 10;
constexpr std::size_t kTrailerSize = 8;

// The compressed bytes a chunk's inflation reads past the next chunk's first byte, at first: a
// block that ends later has the chunk read again with four times as many.
constexpr std::size_t kFirstMargin = std::size_t{64} << 10;

std::uint64_t chunk_first_byte(const tagGzipChunks& chunks, std::uint64_t index) {
  return chunks.deflate_first + index * chunks.chunk_bytes;
}

// Inflates the chunk's data from bit from (of the file) on: the blocks from there (search false)
// or from the first block found at or after it, before the next chunk's first byte, to the first
// block end at or after that byte. Sets start to the bit the inflation started at; false when no
// block was found or the file could not be read.
bool inflate_range(const tagGzipChunks& chunks, std::uint64_t index, std::uint64_t from,
                   bool search, std::vector<unsigned char>& bytes, tagInflated& out,
                   std::uint64_t& start) {
  const std::uint64_t base = from / 8;
  const std::uint64_t next = chunk_first_byte(chunks, index + 1);
  const std::uint64_t stop = next > base ? (next - base) * 8 : 0;
  std::size_t margin = std::max<std::size_t>(kFirstMargin, chunks.chunk_bytes / 2);
  // Text deflates to about a sixth of its size, or less.
  out.expected_size = static_cast<std::size_t>(stop / 8) * 8;
  for (;;) {
    const std::uint64_t end = std::min(chunks.size, std::max(next, base) + margin);
    const std::size_t count = static_cast<std::size_t>(end - base);
    bytes.resize(count + kDeflatePadding);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(count), kDeflatePadding, 0);
    const ssize_t got = read_at(chunks.fd, base, bytes.data(), count);
    if (got != static_cast<ssize_t>(count)) return false;
    const tagDeflateData data{.bytes = bytes.data(), .size = count, .at_end = end == chunks.size};
    const std::uint64_t first_bit = from - base * 8;
    std::uint64_t at = first_bit;
    if (search) {
      at = deflate_find_and_inflate(data, first_bit, stop, stop, out);
      if (at >= stop) return false;
    } else {
      deflate_inflate(data, first_bit, stop, out);
    }
    if (out.end != InflateEnd::need_input || data.at_end) {
      start = base * 8 + at;
      out.end_bit += base * 8;
      return true;
    }
    margin *= 4;
  }
}

// A worker's inflation of its chunk: the first from the member's first block, the others from
// the first block found in them.
void inflate_chunk(const tagGzipChunks& chunks, tagGzipChunk& chunk) {
  const bool first = chunk.index == 0;
  chunk.found = inflate_range(chunks, chunk.index, chunk_first_byte(chunks, chunk.index) * 8,
                              !first, chunk.input, chunk.inflated, chunk.start_bit);
}

// A worker's resolution of a chunk with its window: its markers become bytes, written over the
// front of the wide symbols' own buffer (each byte before the symbol it comes from), and the
// CRC-32 of its output is taken.
// Returns false when a marker names a byte before the member's start.
bool resolve_chunk(tagGzipChunk& chunk) {
  const std::span<const std::uint16_t> wide = chunk.inflated.wide_output();
  char* const into = reinterpret_cast<char*>(chunk.inflated.wide.data.get());
  const bool resolved = deflate_resolve(wide, chunk.window, into);
  chunk.output = std::span<const char>(into, wide.size());
  chunk.window.clear();
  const std::span<const unsigned char> bytes = chunk.inflated.byte_output();
  chunk.crc = gzip_crc32(gzip_crc32(0, chunk.output),
                         std::span(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return resolved;
}

// The first chunk with a window that no worker resolves yet, or null. Called with the mutex held.
std::shared_ptr<tagGzipChunk> resolvable(const tagGzipChunks& chunks) {
  for (std::size_t i = 0; i < chunks.windowed; ++i) {
    const std::shared_ptr<tagGzipChunk>& chunk = chunks.chunks[i];
    if (!chunk->resolving && !chunk->failed) return chunk;
  }
  return nullptr;
}

// A chunk to inflate, with the buffers of one handed out before when there is one. Called with
// the mutex held.
std::shared_ptr<tagGzipChunk> reused_chunk(tagGzipChunks& chunks) {
  if (chunks.spare.empty()) return std::make_shared<tagGzipChunk>();
  std::shared_ptr<tagGzipChunk> chunk = std::move(chunks.spare.back());
  chunks.spare.pop_back();
  chunk->inflated_done = false;
  chunk->found = false;
  chunk->window_known = false;
  chunk->failed = false;
  chunk->resolving = false;
  chunk->resolved = false;
  chunk->output = {};
  return chunk;
}

// A worker: resolves the first chunk that has its window, or else inflates the next chunk while
// fewer than ahead are held.
void work(tagGzipChunks& chunks) {
  std::unique_lock lock(chunks.mutex);
  for (;;) {
    chunks.idle.wait(lock, [&] {
      return chunks.stop || resolvable(chunks) != nullptr ||
             (!chunks.no_more && chunks.chunks.size() < chunks.ahead);
    });
    if (chunks.stop) return;
    if (std::shared_ptr<tagGzipChunk> chunk = resolvable(chunks)) {
      chunk->resolving = true;
      lock.unlock();
      const bool resolved = resolve_chunk(*chunk);
      lock.lock();
      // The reader looks at failed while the chunk is resolved: it is set under the mutex.
      chunk->failed = !resolved;
      chunk->resolved = true;
      chunks.ready.notify_one();
      continue;
    }
    const std::uint64_t index = chunks.next_index++;
    if (index > 0 && chunk_first_byte(chunks, index) >= chunks.size) {
      chunks.no_more = true;
      chunks.ready.notify_one();
      continue;
    }
    std::shared_ptr<tagGzipChunk> chunk = reused_chunk(chunks);
    chunk->index = index;
    chunks.chunks.push_back(chunk);
    lock.unlock();
    try {
      inflate_chunk(chunks, *chunk);
    } catch (const std::bad_alloc&) {
      // The reader inflates the chunk again itself, or falls back to the gzip decoder.
      chunk->found = false;
    }
    lock.lock();
    chunk->inflated_done = true;
    chunks.ready.notify_one();
  }
}

// Ends the workers' chunks: the reader decodes on its own from here. Called with the mutex held.
void end_chunks(tagGzipChunks& chunks) {
  chunks.stop = true;
  chunks.chunks.clear();
  chunks.idle.notify_all();
}

// Hands the rest of the file from byte from on to a gzip decoder, its first skip bytes of output
// left out.
tagStatus begin_serial(tagGzipChunks& chunks, std::uint64_t from, std::uint64_t skip) {
  {
    const std::lock_guard lock(chunks.mutex);
    end_chunks(chunks);
  }
  chunks.serial = true;
  chunks.serial_from = from;
  chunks.serial_skip = skip;
  chunks.decoder = gzip_decoder_create();
  if (chunks.decoder == nullptr) {
    return decode_step_status(DecodeStep::no_memory, chunks.name, DatasetCodec::gzip);
  }
  chunks.piece = std::make_unique_for_overwrite<char[]>(chunks.input_piece);
  chunks.piece_begin = 0;
  chunks.piece_end = 0;
  chunks.piece_at_end = false;
  chunks.parts = {};
  return status_ok();
}

// Falls back to the gzip decoder from the member's start: the bytes handed out are left out.
tagStatus fall_back(tagGzipChunks& chunks) {
  return begin_serial(chunks, chunks.first, chunks.handed_out);
}

constexpr std::size_t kSerialBlock = std::size_t{1} << 20;

// Decodes the next bytes with the gzip decoder into the parts handed out next; sets at_end at the
// end of the data, and fails as the decoder does.
tagStatus serial_step(tagGzipChunks& chunks) {
  if (!chunks.serial_out) chunks.serial_out = std::make_unique_for_overwrite<char[]>(kSerialBlock);
  std::size_t made = 0;
  DecodeStep step = DecodeStep::more;
  while (made == 0 && step == DecodeStep::more) {
    if (chunks.piece_begin == chunks.piece_end && !chunks.piece_at_end) {
      const ssize_t got =
          read_at(chunks.fd, chunks.serial_from,
                  reinterpret_cast<unsigned char*>(chunks.piece.get()), chunks.input_piece);
      if (got < 0) return status_io_errno("read", chunks.name, errno);
      chunks.piece_begin = 0;
      chunks.piece_end = static_cast<std::size_t>(got);
      chunks.serial_from += chunks.piece_end;
      // The end is told with no bytes, as the read-ahead thread tells it.
      chunks.piece_at_end = got == 0;
    }
    std::span<const char> in(chunks.piece.get() + chunks.piece_begin,
                             chunks.piece_end - chunks.piece_begin);
    const std::size_t given = in.size();
    std::size_t produced = 0;
    step = gzip_decode(*chunks.decoder, in, std::span(chunks.serial_out.get(), kSerialBlock),
                       chunks.piece_at_end, produced);
    chunks.piece_begin += given - in.size();
    const auto left_out =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunks.serial_skip, produced));
    chunks.serial_skip -= left_out;
    chunks.parts[0] =
        std::span<const char>(chunks.serial_out.get() + left_out, produced - left_out);
    made = chunks.parts[0].size();
  }
  chunks.file_position = chunks.serial_from - (chunks.piece_end - chunks.piece_begin);
  if (step == DecodeStep::finished) {
    chunks.serial_done = true;
  } else if (step != DecodeStep::more) {
    chunks.serial_fault = step;
  }
  return status_ok();
}

// Appends to window the parts after it and keeps its last kDeflateWindow bytes.
void move_window(std::vector<char>& window, std::span<const char> resolved,
                 std::span<const char> bytes) {
  std::vector<char> next;
  const std::size_t total = window.size() + resolved.size() + bytes.size();
  std::size_t skip = total - std::min(total, kDeflateWindow);
  next.reserve(total - skip);
  for (const std::span<const char> part : {std::span<const char>(window), resolved, bytes}) {
    const std::size_t dropped = std::min(skip, part.size());
    skip -= dropped;
    next.insert(next.end(), part.begin() + static_cast<std::ptrdiff_t>(dropped), part.end());
  }
  window = std::move(next);
}

bool usable(const tagGzipChunk& chunk) {
  return chunk.found && (chunk.inflated.end == InflateEnd::stopped ||
                         chunk.inflated.end == InflateEnd::final_block);
}

// The reader's pass over a chunk a worker inflated: a chunk that does not start where the one
// before it ended is inflated again from there; the chunk is given the window before it, and the
// window after it is made from its last symbols. Sets failed when that cannot be done.
void give_window(tagGzipChunks& chunks, tagGzipChunk& chunk) {
  if (!usable(chunk) || chunk.start_bit != chunks.expected_bit) {
    chunk.found = inflate_range(chunks, chunk.index, chunks.expected_bit, false, chunk.input,
                                chunk.inflated, chunk.start_bit);
    if (!usable(chunk)) {
      chunk.failed = true;
      return;
    }
  }
  const tagInflated& inflated = chunk.inflated;
  const std::span<const std::uint16_t> wide = inflated.wide_output();
  const std::span<const unsigned char> bytes = inflated.byte_output();
  chunk.window = chunks.window;
  const std::size_t tail =
      std::min(wide.size(), kDeflateWindow - std::min(kDeflateWindow, bytes.size()));
  std::vector<char> resolved(tail);
  if (!deflate_resolve(wide.last(tail), chunk.window, resolved.data())) {
    chunk.failed = true;
    return;
  }
  move_window(chunks.window, resolved,
              std::span(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  chunks.expected_bit = inflated.end_bit;
  if (inflated.end == InflateEnd::final_block) chunks.final_found = true;
}

// Gives windows to the chunks that workers have inflated, in order, as far as they go: up to the
// final block, or to the first chunk that failed. Called with the mutex held by lock.
void give_windows(tagGzipChunks& chunks, std::unique_lock<std::mutex>& lock) {
  while (chunks.windowed < chunks.chunks.size() && !chunks.final_found && !chunks.windows_failed) {
    const std::shared_ptr<tagGzipChunk> chunk = chunks.chunks[chunks.windowed];
    if (!chunk->inflated_done) return;
    lock.unlock();
    give_window(chunks, *chunk);
    lock.lock();
    chunk->window_known = true;
    ++chunks.windowed;
    if (chunk->failed) chunks.windows_failed = true;
    if (chunks.final_found) {
      // Chunks after the final block are none of the member's.
      chunks.chunks.resize(chunks.windowed);
      chunks.no_more = true;
    }
    chunks.idle.notify_one();
  }
}

std::uint32_t little_endian_word(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// After the final block, which ended at bit end: compares the trailer with the member's data and
// hands what follows it to the gzip decoder; any mismatch falls back.
tagStatus finish_member(tagGzipChunks& chunks, std::uint64_t end) {
  const std::uint64_t trailer = (end + 7) / 8;
  std::array<unsigned char, kTrailerSize> bytes{};
  if (read_at(chunks.fd, trailer, bytes.data(), bytes.size()) !=
          static_cast<ssize_t>(bytes.size()) ||
      little_endian_word(bytes.data()) != chunks.crc ||
      little_endian_word(bytes.data() + 4) != static_cast<std::uint32_t>(chunks.length)) {
    return fall_back(chunks);
  }
  const std::uint64_t after = trailer + kTrailerSize;
  chunks.file_position = after;
  if (after >= chunks.size) {
    const std::lock_guard lock(chunks.mutex);
    end_chunks(chunks);
    chunks.member_done = true;
    return status_ok();
  }
  // The member's last bytes are handed out before the decoder's.
  const auto parts = chunks.parts;
  tagStatus status = begin_serial(chunks, after, 0);
  chunks.parts = parts;
  return status;
}

// Takes the reader's next chunk once a worker has resolved it (giving windows to the chunks
// after it while it waits), and makes its output the parts handed out next. Falls back to the
// gzip decoder at any fault.
tagStatus next_chunk(tagGzipChunks& chunks) {
  std::shared_ptr<tagGzipChunk> chunk;
  {
    std::unique_lock lock(chunks.mutex);
    for (;;) {
      give_windows(chunks, lock);
      if (chunks.chunks.empty() && chunks.no_more) {
        // The file ended before the member's final block.
        lock.unlock();
        return fall_back(chunks);
      }
      if (!chunks.chunks.empty()) {
        const tagGzipChunk& front = *chunks.chunks.front();
        if (front.window_known && (front.failed || front.resolved)) break;
      }
      chunks.ready.wait(lock);
    }
    chunk = std::move(chunks.chunks.front());
    chunks.chunks.pop_front();
    --chunks.windowed;
    chunks.idle.notify_one();
  }
  if (chunk->failed) return fall_back(chunks);
  const std::span<const unsigned char> bytes = chunk->inflated.byte_output();
  chunks.parts[0] = chunk->output;
  chunks.parts[1] = std::span(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::uint64_t size = chunks.parts[0].size() + chunks.parts[1].size();
  chunks.crc = gzip_crc32_combine(chunks.crc, chunk->crc, size);
  chunks.length += size;
  chunks.file_position = chunk->inflated.end_bit / 8;
  const bool final = chunk->inflated.end == InflateEnd::final_block;
  const std::uint64_t end = chunk->inflated.end_bit;
  {
    // The chunk handed out before is spent: its buffers serve a chunk to come.
    const std::lock_guard lock(chunks.mutex);
    if (chunks.current_chunk && chunks.spare.size() < chunks.ahead) {
      chunks.spare.push_back(std::move(chunks.current_chunk));
    }
  }
  chunks.current_chunk = std::move(chunk);
  if (final) return finish_member(chunks, end);
  return status_ok();
}

}  // namespace

tagGzipChunks::~tagGzipChunks() {
  {
    const std::lock_guard lock(mutex);
    stop = true;
  }
  idle.notify_all();
  for (std::thread& worker : workers) worker.join();
}

bool gzip_chunks_open(tagGzipChunks& chunks, int fd, std::uint64_t size, std::uint64_t first) {
  std::vector<unsigned char> head(kHeaderLook);
  const ssize_t got = read_at(fd, first, head.data(), head.size());
  if (got < static_cast<ssize_t>(kFixedHeader)) return false;
  const auto count = static_cast<std::size_t>(got);
  const unsigned char flags = head[3];
  if (head[0] != 0x1f || head[1] != 0x8b || head[2] != 0x08 ||
      (flags & (kReservedFlags | kHeaderCrcFlag)) != 0) {
    return false;
  }
  std::size_t at = kFixedHeader;
  if ((flags & kExtraFlag) != 0) {
    if (at + 2 > count) return false;
    at += 2 + (head[at] | std::size_t{head[at + 1]} << 8);
  }
  for (const unsigned char field : {kNameFlag, kCommentFlag}) {
    if ((flags & field) == 0) continue;
    while (at < count && head[at] != 0) ++at;
    if (at >= count) return false;
    ++at;
  }
  if (first + at >= size) return false;
  chunks.fd = fd;
  chunks.size = size;
  chunks.first = first;
  chunks.deflate_first = first + at;
  chunks.expected_bit = chunks.deflate_first * 8;
  return true;
}

void gzip_chunks_start(tagGzipChunks& chunks, std::size_t threads) {
  assert(threads >= 1 && chunks.chunk_bytes >= 1 && chunks.input_piece >= 1);
  // One chunk for each worker to inflate, and one the reader takes from.
  chunks.ahead = threads + 1;
  chunks.workers.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) chunks.workers.emplace_back(work, std::ref(chunks));
}

tagStatus gzip_chunks_take(tagGzipChunks& chunks, std::span<char> buffer, std::size_t& got,
                           std::uint64_t& file_position) {
  got = 0;
  while (got < buffer.size()) {
    std::span<const char>* part = nullptr;
    for (std::span<const char>& each : chunks.parts) {
      if (!each.empty()) {
        part = &each;
        break;
      }
    }
    if (part != nullptr) {
      const std::size_t count = std::min(buffer.size() - got, part->size());
      std::memcpy(buffer.data() + got, part->data(), count);
      *part = part->subspan(count);
      got += count;
      chunks.handed_out += count;
      continue;
    }
    tagStatus status;
    if (chunks.member_done || chunks.serial_done) {
      break;
    } else if (chunks.serial_fault != DecodeStep::more) {
      status = decode_step_status(chunks.serial_fault, chunks.name, DatasetCodec::gzip);
    } else if (chunks.serial) {
      status = serial_step(chunks);
    } else {
      try {
        status = next_chunk(chunks);
      } catch (const std::bad_alloc&) {
        status = fall_back(chunks);
      }
    }
    if (!status.ok) {
      got = 0;
      return status;
    }
  }
  file_position = chunks.file_position;
  return status_ok();
}

}  // namespace ARL
