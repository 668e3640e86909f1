#include "miner/input/unit_decode.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "miner/input/bzip2_blocks.h"
#include "miner/input/bzip2_decoder.h"
#include "miner/input/gzip_decoder.h"
#include "miner/input/unit_finder.h"
#include "miner/input/zstd_decoder.h"

namespace ARL {

namespace {

// The decoder of one unit: a gzip member, a zstd frame, or a bzip2 stream (of one block, or the
// rest of the file), and no more.
struct tagOneUnit {
  DatasetCodec codec = DatasetCodec::gzip;
  std::unique_ptr<tagGzipDecoder, tagGzipDecoderFree> gzip;
  std::unique_ptr<tagZstdDecoder, tagZstdDecoderFree> zstd;
  std::unique_ptr<tagBzip2Decoder, tagBzip2DecoderFree> bzip2;
  bool deferred_check = false;
};

// Makes the decoder of one unit; false when memory ran out.
bool make_unit_decoder(tagOneUnit& unit, DatasetCodec codec, bool defer_check) {
  unit.codec = codec;
  if (codec == DatasetCodec::bzip2) {
    unit.bzip2 = bzip2_decoder_create();
    return unit.bzip2 != nullptr;
  }
  if (codec == DatasetCodec::zstd) {
    unit.zstd = zstd_decoder_create(true);
    return unit.zstd != nullptr;
  }
  unit.gzip = gzip_decoder_create();
  if (unit.gzip == nullptr) return false;
  gzip_decoder_stop_at_member_end(*unit.gzip);
  unit.deferred_check = defer_check && gzip_decoder_defer_check(*unit.gzip);
  return true;
}

DecodeStep decode_unit(tagOneUnit& unit, std::span<const char>& in, std::span<char> out,
                       bool input_at_end, std::size_t& produced) {
  if (unit.codec == DatasetCodec::bzip2) {
    return bzip2_decode(*unit.bzip2, in, out, input_at_end, produced);
  }
  if (unit.codec == DatasetCodec::zstd) {
    return zstd_decode(*unit.zstd, in, out, input_at_end, produced);
  }
  return gzip_decode(*unit.gzip, in, out, input_at_end, produced);
}

// Whether the reader has no more use for the job's bytes. Called with the mutex held.
bool dropped(const tagUnitDecode& decode, const tagUnitJob& job) {
  return decode.stop || job.cancelled;
}

// Hands a filled block to the reader, once there is room for it: the reader's unit keeps up to
// kUnitDepth blocks, the others share the budget. Returns false when the job was dropped.
bool hand_on(tagUnitDecode& decode, const std::shared_ptr<tagUnitJob>& job, tagUnitBlock block) {
  std::unique_lock lock(decode.mutex);
  job->waiting = true;
  job->room.wait(lock, [&] {
    if (dropped(decode, *job)) return true;
    if (decode.jobs.front() == job) return job->blocks.size() < kUnitDepth;
    return decode.held_blocks < decode.budget_blocks;
  });
  job->waiting = false;
  if (dropped(decode, *job)) {
    decode.spare.push_back(std::move(block.data));
    return false;
  }
  job->blocks.push_back(std::move(block));
  ++decode.held_blocks;
  lock.unlock();
  decode.ready.notify_one();
  return true;
}

// Marks the job done with its last step.
void finish_job(tagUnitDecode& decode, tagUnitJob& job, DecodeStep step, std::uint64_t end,
                tagStatus read_status) {
  {
    const std::lock_guard lock(decode.mutex);
    job.done = true;
    job.step = step;
    job.end = end;
    job.read_status = std::move(read_status);
  }
  decode.ready.notify_one();
}

// Takes a spent buffer, or makes one.
std::unique_ptr<char[]> block_buffer(tagUnitDecode& decode) {
  {
    const std::lock_guard lock(decode.mutex);
    if (!decode.spare.empty()) {
      std::unique_ptr<char[]> data = std::move(decode.spare.back());
      decode.spare.pop_back();
      return data;
    }
  }
  return std::make_unique_for_overwrite<char[]>(kUnitBlockSize);
}

// Where a unit's decoder takes its compressed bytes from: the file from an offset on, read a
// piece at a time, or a stream made in memory (a bzip2 block's).
struct tagUnitInput {
  const tagUnitDecode* decode = nullptr;
  std::unique_ptr<char[]> piece;
  std::string made;
  std::uint64_t position = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool at_end = false;
  bool from_file = true;
};

// The bytes not yet taken, read from the file when none are left; fails as the read does.
tagStatus unit_input_bytes(tagUnitInput& input, std::span<const char>& in) {
  if (input.from_file && input.begin == input.end && !input.at_end) {
    for (;;) {
      const ssize_t got = ::pread(input.decode->fd, input.piece.get(), input.decode->input_piece,
                                  static_cast<off_t>(input.position));
      if (got >= 0) {
        input.begin = 0;
        input.end = static_cast<std::size_t>(got);
        input.position += input.end;
        // The end is told with no bytes, as the read-ahead thread tells it: a decoder may take
        // its last bytes differently when told with them.
        input.at_end = got == 0;
        break;
      }
      if (errno != EINTR) return status_io_errno("read", input.decode->name, errno);
    }
  }
  const char* bytes = input.from_file ? input.piece.get() : input.made.data();
  in = std::span<const char>(bytes + input.begin, input.end - input.begin);
  return status_ok();
}

// Readies the input of the job's unit: a bzip2 block's stream is made from its bits, with the
// block's CRC and end kept in the job; a bzip2 stream's end only says its CRC and end. Returns
// false, with the job's end at its start, when the unit is not found at its start.
bool unit_input_for(tagUnitDecode& decode, tagUnitJob& job, tagUnitInput& input) {
  input.decode = &decode;
  if (decode.codec != DatasetCodec::bzip2 || job.serial) {
    input.piece = std::make_unique_for_overwrite<char[]>(decode.input_piece);
    input.position = job.start;
    return true;
  }
  input.from_file = false;
  input.at_end = true;
  tagBzip2Unit unit;
  if (!read_bzip2_unit(decode.fd, decode.size, job.start, unit)) return false;
  job.stream_end = unit.kind == Bzip2Unit::stream_end;
  job.crc = unit.crc;
  input.position = unit.end;
  if (job.stream_end) return true;
  if (!bzip2_block_stream(decode.fd, unit, input.made)) return false;
  input.end = input.made.size();
  return true;
}

// Decodes the unit that starts at the job's start, reading the file from there as the decoder
// needs it, until the decoder stops or the reader drops the job. A serial job leaves out the
// first bytes it was told to.
void run_job(tagUnitDecode& decode, const std::shared_ptr<tagUnitJob>& job) {
  tagOneUnit unit;
  tagUnitInput input;
  if (!unit_input_for(decode, *job, input)) {
    finish_job(decode, *job, DecodeStep::corrupt, job->start, status_ok());
    return;
  }
  if (job->stream_end) {
    finish_job(decode, *job, DecodeStep::finished, input.position, status_ok());
    return;
  }
  if (!make_unit_decoder(unit, decode.codec, decode.deferred_check)) {
    finish_job(decode, *job, DecodeStep::no_memory, job->start, status_ok());
    return;
  }
  std::uint64_t skip = job->skip;
  for (;;) {
    tagUnitBlock block;
    block.data = block_buffer(decode);
    DecodeStep step = DecodeStep::more;
    while (block.size < kUnitBlockSize && step == DecodeStep::more) {
      std::span<const char> in;
      if (tagStatus status = unit_input_bytes(input, in); !status.ok) {
        finish_job(decode, *job, DecodeStep::more, input.position, std::move(status));
        return;
      }
      const std::size_t given = in.size();
      std::size_t produced = 0;
      step = decode_unit(unit, in,
                         std::span(block.data.get() + block.size, kUnitBlockSize - block.size),
                         input.at_end, produced);
      input.begin += given - in.size();
      // Output that the reader already has is left out (a serial job's start).
      const auto dropped_here = static_cast<std::size_t>(std::min<std::uint64_t>(skip, produced));
      if (dropped_here > 0) {
        std::memmove(block.data.get() + block.size, block.data.get() + block.size + dropped_here,
                     produced - dropped_here);
        skip -= dropped_here;
      }
      block.size += produced - dropped_here;
      if (unit.deferred_check) gzip_log_append(block.log, gzip_member_log(*unit.gzip));
    }
    const std::uint64_t taken_up_to =
        input.from_file ? input.position - (input.end - input.begin) : input.position;
    block.file_position =
        decode.codec == DatasetCodec::bzip2 && !job->serial ? taken_up_to / 8 : taken_up_to;
    if (block.size > 0 || !block.log.data_ends.empty() || !block.log.trailers.empty()) {
      if (!hand_on(decode, job, std::move(block))) return;
    } else {
      const std::lock_guard lock(decode.mutex);
      decode.spare.push_back(std::move(block.data));
    }
    if (step != DecodeStep::more) {
      finish_job(decode, *job, step, taken_up_to, status_ok());
      return;
    }
  }
}

// Finds where the unit after the one at from may start (bits for bzip2, else bytes).
bool find_unit_after(const tagUnitDecode& decode, std::uint64_t from, std::uint64_t& next) {
  if (decode.codec != DatasetCodec::bzip2) {
    return find_next_unit(decode.codec, decode.fd, decode.size, from, next);
  }
  tagBzip2Unit unit;
  if (!read_bzip2_unit(decode.fd, decode.size, from, unit)) return false;
  next = unit.end;
  return next < decode.size * 8;
}

// The earliest job no worker has taken, or null. Called with the mutex held.
std::shared_ptr<tagUnitJob> waiting_job(tagUnitDecode& decode) {
  for (const std::shared_ptr<tagUnitJob>& job : decode.jobs) {
    if (!job->started) return job;
  }
  return nullptr;
}

// A worker: decodes the earliest job no worker has taken; with none, searches for the start of
// the next unit and makes a job of it, while the jobs ahead of the reader are fewer than the
// workers (and the budget has room).
void work(tagUnitDecode& decode, std::size_t ahead) {
  std::unique_lock lock(decode.mutex);
  for (;;) {
    decode.idle.wait(lock, [&] {
      return decode.stop || waiting_job(decode) != nullptr ||
             (!decode.finding && !decode.nothing_more && decode.jobs.size() <= ahead &&
              decode.held_blocks < decode.budget_blocks);
    });
    if (decode.stop) return;
    if (std::shared_ptr<tagUnitJob> job = waiting_job(decode)) {
      job->started = true;
      lock.unlock();
      try {
        run_job(decode, job);
      } catch (const std::bad_alloc&) {
        // The worker's own buffers, as the read-ahead thread's, not the decoder's state.
        finish_job(decode, *job, DecodeStep::more, job->start, status_out_of_memory());
      }
      lock.lock();
      continue;
    }
    decode.finding = true;
    const std::uint64_t from = decode.jobs.back()->start;
    const std::uint64_t generation = decode.generation;
    lock.unlock();
    std::uint64_t next = 0;
    const bool found = find_unit_after(decode, from, next);
    lock.lock();
    decode.finding = false;
    if (generation == decode.generation) {
      if (found) {
        auto job = std::make_shared<tagUnitJob>();
        job->start = next;
        decode.jobs.push_back(std::move(job));
      } else {
        decode.nothing_more = true;
      }
    }
    // Another worker may search for the unit after this one.
    decode.idle.notify_one();
  }
}

// Drops the job: its blocks go back, and its worker, waiting for room, ends it. Called with the
// mutex held.
void drop_job(tagUnitDecode& decode, tagUnitJob& job) {
  job.cancelled = true;
  decode.held_blocks -= job.blocks.size();
  for (tagUnitBlock& block : job.blocks) decode.spare.push_back(std::move(block.data));
  job.blocks.clear();
  job.room.notify_one();
}

// Wakes the workers that room was made for: the reader's unit's, and the first of the others
// that waits for the budget. Called with the mutex held.
void wake_for_room(tagUnitDecode& decode) {
  bool budget = decode.held_blocks < decode.budget_blocks;
  for (std::size_t i = 0; i < decode.jobs.size(); ++i) {
    tagUnitJob& job = *decode.jobs[i];
    if (!job.waiting) continue;
    if (i == 0) {
      job.room.notify_one();
    } else if (budget) {
      job.room.notify_one();
      budget = false;
    }
  }
  // A search waits for the budget too.
  if (decode.held_blocks < decode.budget_blocks) decode.idle.notify_one();
}

// Drops every job and begins anew with the unit at start. Called with the mutex held.
void begin_at(tagUnitDecode& decode, std::uint64_t start) {
  for (const std::shared_ptr<tagUnitJob>& job : decode.jobs) drop_job(decode, *job);
  decode.jobs.clear();
  auto job = std::make_shared<tagUnitJob>();
  job->start = start;
  decode.jobs.push_back(std::move(job));
  ++decode.generation;
  decode.nothing_more = false;
  decode.idle.notify_one();
}

// Moves on from the reader's finished unit, which ended at end, to the job of the unit that
// starts there: guesses before it are dropped, and without a guess there the jobs begin anew.
// Called with the mutex held.
void next_unit(tagUnitDecode& decode, std::uint64_t end) {
  decode.jobs.pop_front();
  while (!decode.jobs.empty() && decode.jobs.front()->start < end) {
    drop_job(decode, *decode.jobs.front());
    decode.jobs.pop_front();
  }
  if (decode.jobs.empty() || decode.jobs.front()->start != end) begin_at(decode, end);
  // The new first job's worker waits for the reader now, not for the budget.
  wake_for_room(decode);
}

// Drops every job and begins anew with the bzip2 stream that starts at the reader's stream start,
// on one decoder, its bytes already handed out left out. Called with the mutex held.
void begin_serial(tagUnitDecode& decode) {
  begin_at(decode, decode.stream_start);
  tagUnitJob& job = *decode.jobs.front();
  job.serial = true;
  job.skip = decode.handed_out - decode.stream_base;
  decode.nothing_more = true;
}

// Moves on from the reader's bzip2 unit, which has ended: the next block, the next stream, or
// the end of the data (then true); a unit that failed, or a stream whose combined CRC does not
// match its blocks', goes back to the stream's start on one decoder. Called with the mutex held.
bool next_bzip2_unit(tagUnitDecode& decode) {
  const tagUnitJob& front = *decode.jobs.front();
  if (front.step != DecodeStep::finished || (front.stream_end && front.crc != decode.stream_crc)) {
    begin_serial(decode);
    return false;
  }
  if (!front.stream_end) {
    decode.stream_crc = bzip2_combine_crc(decode.stream_crc, front.crc);
    next_unit(decode, front.end);
    return false;
  }
  if (front.end >= decode.size * 8) return true;
  // The next stream's first unit starts after its header.
  decode.stream_start = front.end / 8 - kBzip2HeaderBytes;
  decode.stream_base = decode.handed_out;
  decode.stream_crc = 0;
  next_unit(decode, front.end);
  return false;
}

// Checks data, the next bytes handed out, against the gzip trailers its block's log adds.
bool check_block(tagUnitDecode& decode, std::span<const char> data) {
  if (!decode.deferred_check) return true;
  for (std::uint64_t& data_end : decode.current.log.data_ends) data_end += decode.unit_base;
  gzip_check_add_log(decode.gzip_check, decode.current.log);
  return gzip_check_data(decode.gzip_check, data);
}

// Makes the reader's unit's next block the current one, moving on past the units that have
// ended; sets at_end at the end of the data. Fails with the fault that ended the data.
tagStatus next_block(tagUnitDecode& decode, std::uint64_t& file_position) {
  std::unique_lock lock(decode.mutex);
  if (decode.current.data) decode.spare.push_back(std::move(decode.current.data));
  decode.current = tagUnitBlock{};
  decode.taken = 0;
  for (;;) {
    decode.ready.wait(lock, [&] {
      const tagUnitJob& front = *decode.jobs.front();
      return !front.blocks.empty() || front.done;
    });
    tagUnitJob& front = *decode.jobs.front();
    if (!front.blocks.empty()) {
      decode.current = std::move(front.blocks.front());
      front.blocks.pop_front();
      --decode.held_blocks;
      file_position = decode.current.file_position;
      wake_for_room(decode);
      lock.unlock();
      if (!check_block(decode, std::span(decode.current.data.get(), decode.current.size))) {
        return decode_step_status(DecodeStep::corrupt, decode.name, decode.codec);
      }
      return status_ok();
    }
    if (!front.read_status.ok) return front.read_status;
    if (decode.codec == DatasetCodec::bzip2 && !front.serial) {
      if (next_bzip2_unit(decode)) {
        file_position = decode.size;
        decode.at_end = true;
        return status_ok();
      }
      continue;
    }
    if (front.step != DecodeStep::finished) {
      return decode_step_status(front.step, decode.name, decode.codec);
    }
    file_position = front.end;
    decode.unit_base = decode.handed_out;
    if (front.end >= decode.size) {
      decode.at_end = true;
      if (decode.deferred_check && !gzip_check_complete(decode.gzip_check)) {
        return decode_step_status(DecodeStep::corrupt, decode.name, decode.codec);
      }
      return status_ok();
    }
    next_unit(decode, front.end);
  }
}

}  // namespace

tagUnitDecode::~tagUnitDecode() {
  {
    const std::lock_guard lock(mutex);
    stop = true;
    for (const std::shared_ptr<tagUnitJob>& job : jobs) job->room.notify_all();
  }
  idle.notify_all();
  for (std::thread& worker : workers) worker.join();
}

void unit_decode_start(tagUnitDecode& decode, std::size_t threads) {
  assert(decode.codec == DatasetCodec::gzip || decode.codec == DatasetCodec::zstd ||
         decode.codec == DatasetCodec::bzip2);
  assert(threads >= 1 && decode.input_piece >= 1);
  // The reader checks gzip members' trailers where ISA-L leaves them: the CRC-32 of each block
  // costs the reader little, and the workers only inflate.
  decode.deferred_check = decode.codec == DatasetCodec::gzip;
  decode.budget_blocks = std::max<std::size_t>(kUnitDepth, 2 * threads);
  {
    const std::lock_guard lock(decode.mutex);
    // A bzip2 file's first unit is its first stream's first block or end, after the header.
    decode.stream_start = decode.first;
    begin_at(decode, decode.codec == DatasetCodec::bzip2 ? (decode.first + kBzip2HeaderBytes) * 8
                                                         : decode.first);
  }
  // The jobs ahead of the reader: one for each worker, and one more for a worker that searches.
  decode.workers.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    decode.workers.emplace_back(work, std::ref(decode), threads + 1);
  }
}

tagStatus unit_decode_take(tagUnitDecode& decode, std::span<char> buffer, std::size_t& got,
                           std::uint64_t& file_position) {
  got = 0;
  while (got < buffer.size()) {
    if (decode.taken == decode.current.size) {
      if (decode.at_end) break;
      if (tagStatus status = next_block(decode, file_position); !status.ok) {
        got = 0;
        return status;
      }
      continue;
    }
    const std::size_t count = std::min(buffer.size() - got, decode.current.size - decode.taken);
    std::memcpy(buffer.data() + got, decode.current.data.get() + decode.taken, count);
    got += count;
    decode.taken += count;
    decode.handed_out += count;
  }
  return status_ok();
}

}  // namespace ARL
