#include "miner/orderlines/order_source.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/ordered_pipeline.h"
#include "common/thread_team.h"
#include "miner/input/dataset_source.h"
#include "miner/input/progress.h"
#include "miner/mining/mining_params.h"
#include "miner/orderlines/key_buckets.h"
#include "miner/orderlines/piece_rows.h"
#include "miner/orderlines/piece_stream.h"
#include "miner/orderlines/row_cuts.h"

namespace ARL {

namespace {

// A piece of the data: its bytes, whether it starts the data, and its parse.
struct tagPieceSlot {
  std::string bytes;
  bool at_start = false;
  bool parsed = false;
  tagPieceRuns runs;
};

// The reading of one dataset's rows: its source, cut into pieces a round at a time; the pieces of
// a round are parsed side by side and joined in order into the stream or the groups.
struct tagOrderReading {
  std::unique_ptr<tagDatasetSource> source;
  tagProgress progress;
  std::size_t piece_bytes = 0;
  std::size_t threads = 1;
  tagPieceShape shape;
  // The bytes read after the last piece cut, which start at a row start.
  std::string rest;
  bool source_ended = false;
  bool at_start = true;
  // The line ends of the pieces joined so far, and of those parsed as they were cut.
  std::uint64_t line_ends = 0;
  std::uint64_t taken_ends = 0;
  // A failed read, and whether any failure is known (pieces after it are then not parsed).
  tagStatus read_status = status_ok();
  std::atomic<bool> failed{false};
  std::vector<tagPieceSlot> slots;
  // The stream that takes the rows, or none when the pieces are kept to be gathered after.
  tagPieceStream* stream = nullptr;
  std::uint64_t runs_joined = 0;
  // What the progress line shows, set by the joining and read by the cutting.
  std::atomic<std::uint64_t> transactions_joined{0};
};

// Cuts the next piece into piece: the bytes up to the last row end outside quotes of about
// piece_bytes read, or more when a row is longer (then each read doubles the piece, so a long
// row is scanned a bounded number of times), or all that is left at the end of the data. got:
// whether any byte was left.
tagStatus cut_piece(tagOrderReading& reading, std::string& piece, bool& got) {
  piece.assign(reading.rest);
  reading.rest.clear();
  for (;;) {
    if (!reading.source_ended) {
      const std::size_t old = piece.size();
      const std::size_t wanted = std::max(reading.piece_bytes, old);
      piece.resize(old + wanted);
      std::size_t read = 0;
      const tagStatus status =
          read_dataset_block(*reading.source, std::span<char>(piece.data() + old, wanted), read);
      piece.resize(old + read);
      if (!status.ok) return status;
      reading.source_ended = read == 0;
    }
    if (reading.source_ended) {
      got = !piece.empty();
      return status_ok();
    }
    if (const std::size_t cut = row_cut(piece); cut > 0) {
      reading.rest.assign(piece, cut);
      piece.resize(cut);
      got = true;
      return status_ok();
    }
  }
}

// The buckets each of shards spreads its keys over.
std::size_t buckets_per_shard(std::size_t shards) {
  return std::max<std::size_t>(kKeyBuckets / shards, 1);
}

void parse_slot(tagOrderReading& reading, tagPieceSlot& slot, std::uint64_t line_ends) {
  parse_order_piece(reading.shape, slot.bytes, slot.at_start, line_ends, slot.runs);
  if (const std::size_t shards = reading.shape.shards; shards > 0) {
    key_buckets_spread(slot.runs, shards, buckets_per_shard(shards));
  }
  slot.parsed = true;
}

// Cuts the next piece into slot. Until the first row has told the columns, the piece is parsed
// here too, one at a time in order, so that the pieces parsed side by side after it know them.
// False at the end of the data, on a failed read (kept in the reading) and once a failure is
// known.
bool take_slot(tagOrderReading& reading, tagPieceSlot& slot) {
  if (reading.failed.load(std::memory_order_relaxed)) return false;
  bool got = false;
  if (tagStatus status = cut_piece(reading, slot.bytes, got); !status.ok) {
    reading.read_status = std::move(status);
    return false;
  }
  // The source's counts change only on this thread, which draws the line from them.
  progress_update_for(reading.progress, reading.transactions_joined.load(std::memory_order_relaxed),
                      *reading.source);
  if (!got) return false;
  slot.at_start = std::exchange(reading.at_start, false);
  slot.parsed = false;
  if (!reading.shape.resolved) {
    parse_slot(reading, slot, reading.taken_ends);
    reading.taken_ends += slot.runs.line_ends_after - slot.runs.line_ends_before;
  }
  return true;
}

// Joins the parsed piece in slot to what the pieces before it made. A failed piece parsed with
// other line ends before it than it has is parsed again with them, so that its message names
// the line the data has.
tagStatus join_slot(tagOrderReading& reading, tagPieceSlot& slot) {
  tagPieceRuns& runs = slot.runs;
  if (!runs.status.ok && runs.line_ends_before != reading.line_ends) {
    parse_slot(reading, slot, reading.line_ends);
  }
  const std::uint64_t shift = reading.line_ends - runs.line_ends_before;
  reading.line_ends += runs.line_ends_after - runs.line_ends_before;
  reading.runs_joined += runs.run_count();
  const tagStatus status =
      reading.stream != nullptr ? piece_stream_add(*reading.stream, runs, shift) : runs.status;
  // The line counts transactions, as for basket files: those ended so far, or, for rows
  // gathered after the reading, the runs of rows read (a transaction whose rows are not
  // adjacent is several runs).
  reading.transactions_joined.store(
      reading.stream != nullptr ? reading.stream->ended_count : reading.runs_joined,
      std::memory_order_relaxed);
  return status;
}

// Reads the whole data into the stream or the groups: pieces cut in order, parsed on a team of
// the reading's threads, and joined in order by join (join_slot, or one that waits for room
// first). Returns the first failure.
tagStatus read_pieces(tagOrderReading& reading,
                      const std::function<tagStatus(tagPieceSlot& slot)>& join) {
  tagStatus joined = status_ok();
  run_in_order(reading.threads, reading.slots.size(),
               {.take = [&](std::size_t slot) { return take_slot(reading, reading.slots[slot]); },
                .work =
                    [&](std::size_t slot) {
                      tagPieceSlot& piece = reading.slots[slot];
                      if (!piece.parsed && !reading.failed.load(std::memory_order_relaxed)) {
                        parse_slot(reading, piece, 0);
                      }
                    },
                .put =
                    [&](std::size_t slot) {
                      if (reading.failed.load(std::memory_order_relaxed)) return;
                      joined = join(reading.slots[slot]);
                      if (!joined.ok) reading.failed = true;
                    }});
  if (!joined.ok) return joined;
  return reading.read_status;
}

// Transactions gathered shard by shard, each shard's in buckets with the numbers of their first
// runs, then laid out merged by those numbers (the order in which the keys first came in the
// data) in chunks of the run's slice size, which the run takes whole.
struct tagShardedGroups {
  std::vector<tagKeyBuckets> shards;
  std::size_t chunk_size = 1;
  std::vector<tagSplitItems> chunks;
  // The chunk handed out next, and its transactions handed out already.
  std::size_t next_chunk = 0;
  std::size_t taken = 0;
};

// Pieces held per shard at most while every shard is at work.
constexpr std::size_t kQueuedPiecesPerShard = 4;

// The parsed pieces on their way from the reading to the shards: each piece is kept until every
// shard has taken its runs, so that only a window of them is held.
struct tagPieceQueue {
  std::mutex mutex;
  std::condition_variable changed;
  struct tagQueued {
    std::shared_ptr<const tagPieceRuns> runs;
    // The number of the piece's first run, and the shards yet to take its runs.
    std::uint64_t first_run = 0;
    std::size_t shards_left = 0;
  };
  std::vector<tagQueued> pieces;
  // Pieces queued and not freed yet, and the shards at work: once every shard is, the reading
  // waits while kQueuedPiecesPerShard pieces a shard are held, so that the pieces held stay few.
  std::size_t held = 0;
  std::size_t shards_working = 0;
  bool done = false;
  tagStatus status;
  std::exception_ptr thrown;
};

// The reading's part of gather_groups: pieces parsed side by side and queued in order.
void queue_pieces(tagOrderReading& reading, tagPieceQueue& queue, std::size_t shards) {
  std::uint64_t runs = 0;
  tagStatus status = status_ok();
  std::exception_ptr thrown;
  try {
    status = read_pieces(reading, [&](tagPieceSlot& slot) {
      tagStatus joined = join_slot(reading, slot);
      auto piece = std::make_shared<tagPieceRuns>(std::move(slot.runs));
      const std::uint64_t first_run = std::exchange(runs, runs + piece->run_count());
      std::unique_lock lock(queue.mutex);
      queue.changed.wait(lock, [&] {
        return queue.shards_working < shards || queue.held < kQueuedPiecesPerShard * shards;
      });
      queue.pieces.push_back(
          {.runs = std::move(piece), .first_run = first_run, .shards_left = shards});
      ++queue.held;
      queue.changed.notify_all();
      return joined;
    });
  } catch (...) {
    thrown = std::current_exception();
  }
  const std::lock_guard lock(queue.mutex);
  queue.status = std::move(status);
  queue.thrown = thrown;
  queue.done = true;
  queue.changed.notify_all();
}

// A shard's part of gather_groups: the runs of shard s from every queued piece, in order, into
// its buckets, then grouped bucket by bucket.
void gather_shard(tagPieceQueue& queue, std::size_t s, std::size_t shards,
                  std::uint64_t expected_bytes, tagShardedGroups& sharded) {
  tagKeyBuckets& buckets = sharded.shards[s];
  key_buckets_start(buckets, buckets_per_shard(shards), expected_bytes / shards);

  {
    const std::lock_guard lock(queue.mutex);
    ++queue.shards_working;
  }
  // However the shard ends, the reading stops waiting for it.
  struct tagLeave {
    tagPieceQueue& queue;
    ~tagLeave() {
      const std::lock_guard lock(queue.mutex);
      --queue.shards_working;
      queue.changed.notify_all();
    }
  } const leave{queue};
  // Every piece queued since the last look is taken at once, so that the queue's lock is taken
  // twice per look rather than per piece; a piece is freed outside it.
  std::vector<tagPieceQueue::tagQueued> taken;
  std::vector<std::shared_ptr<const tagPieceRuns>> done;
  for (std::size_t p = 0;; p += taken.size()) {
    taken.clear();
    done.clear();
    {
      std::unique_lock lock(queue.mutex);
      queue.changed.wait(lock, [&] { return queue.done || p < queue.pieces.size(); });
      if (p == queue.pieces.size() || !queue.status.ok || queue.thrown) break;
      taken.assign(queue.pieces.begin() + static_cast<std::ptrdiff_t>(p), queue.pieces.end());
    }
    for (const tagPieceQueue::tagQueued& piece : taken) {
      key_buckets_add(buckets, *piece.runs, s, piece.first_run);
    }
    const std::lock_guard lock(queue.mutex);
    for (std::size_t q = p; q < p + taken.size(); ++q) {
      if (--queue.pieces[q].shards_left == 0) {
        done.push_back(std::move(queue.pieces[q].runs));
        --queue.held;
      }
    }
    if (!done.empty()) queue.changed.notify_all();
  }
  key_buckets_group(buckets);
}

// Reads the whole data and gathers its runs into transactions, on a team whose members take the
// reading (pieces parsed side by side) and the shards of keys, one at a time: each shard takes
// its runs from every piece as the pieces come.
tagStatus gather_groups(tagOrderReading& reading, tagShardedGroups& sharded) {
  const std::size_t shards = reading.shape.shards;
  sharded.shards.resize(shards);
  tagPieceQueue queue;
  // The bytes of a plain file are about those its runs take in the buckets; those of a compressed
  // one fewer, so that its buckets grow as they fill.
  const std::uint64_t expected_bytes = reading.source->total_bytes;
  // Part 0 is the reading, part s + 1 shard s; a member takes the next part left, so a team of
  // one reads first and gathers after.
  std::atomic<std::size_t> next{0};
  run_team(shards + 1, [&](std::size_t) {
    for (std::size_t part = next++; part <= shards; part = next++) {
      if (part == 0) {
        queue_pieces(reading, queue, shards);
      } else {
        gather_shard(queue, part - 1, shards, expected_bytes, sharded);
      }
    }
  });
  if (queue.thrown) std::rethrow_exception(queue.thrown);
  if (!queue.status.ok) return queue.status;
  // The transactions merged by their first runs, a range of run numbers per part; then laid out
  // in the order they are handed out, a chunk per member at a time; then the shards freed.
  const std::size_t parts = reading.threads * 4;
  std::vector<std::vector<std::size_t>> cuts(parts + 1);
  std::vector<std::size_t> offsets(parts + 1, 0);
  for (std::size_t k = 0; k <= parts; ++k) {
    cuts[k] = key_buckets_below(sharded.shards,
                                k == parts ? reading.runs_joined : reading.runs_joined / parts * k);
    for (const std::size_t below : cuts[k]) offsets[k] += below;
  }
  std::vector<std::uint64_t> places(offsets[parts]);
  const std::size_t chunk = sharded.chunk_size;
  sharded.chunks.resize(places.size() / chunk + (places.size() % chunk != 0 ? 1 : 0));
  const auto share = [&reading](const auto& work, std::size_t count) {
    std::atomic<std::size_t> claimed{0};
    run_team(reading.threads, [&](std::size_t) {
      for (std::size_t n = claimed++; n < count; n = claimed++) work(n);
    });
  };
  share(
      [&](std::size_t k) {
        key_buckets_merge(sharded.shards, cuts[k], cuts[k + 1], places.data() + offsets[k]);
      },
      parts);
  share(
      [&](std::size_t c) {
        const std::size_t first = c * chunk;
        key_buckets_lay_out(sharded.shards,
                            std::span<const std::uint64_t>(places).subspan(
                                first, std::min(chunk, places.size() - first)),
                            sharded.chunks[c]);
      },
      sharded.chunks.size());
  share([&](std::size_t s) { sharded.shards[s] = tagKeyBuckets{}; }, sharded.shards.size());
  sharded.shards.clear();
  return status_ok();
}

// Hands out the gathered transactions in the order their keys first came: a chunk whole when the
// batch wants all of it.
void take_sharded(tagShardedGroups& sharded, std::size_t max_transactions, tagSplitItems& batch) {
  std::size_t wanted = max_transactions;
  while (wanted > 0 && sharded.next_chunk < sharded.chunks.size()) {
    tagSplitItems& chunk = sharded.chunks[sharded.next_chunk];
    const std::size_t size = chunk.transaction_count();
    const std::size_t count = std::min(wanted, size - sharded.taken);
    if (sharded.taken == 0 && count == size && batch.transaction_count() == 0) {
      batch = std::move(chunk);
    } else {
      split_append_transactions(chunk, sharded.taken, count, batch);
    }
    wanted -= count;
    sharded.taken += count;
    if (sharded.taken == size) {
      chunk = tagSplitItems{};
      ++sharded.next_chunk;
      sharded.taken = 0;
    }
  }
}

// The pieces' transactions handed from the reading thread to the run's batches: the reading
// waits while the stream holds enough ended transactions, the run while it holds too few.
struct tagHandoff {
  std::mutex mutex;
  std::condition_variable changed;
  // Ended transactions the stream may hold before the reading waits.
  std::size_t room = 0;
  // The reading has ended (status says how), or the run has (quit).
  bool done = false;
  bool quit = false;
  tagStatus status;
  std::exception_ptr thrown;
};

// Reads the data into the stream under the handoff, for a run that takes its batches meanwhile.
void read_for_run(tagOrderReading& reading, tagHandoff& handoff) {
  tagStatus status = status_ok();
  std::exception_ptr thrown;
  try {
    status = read_pieces(reading, [&](tagPieceSlot& slot) {
      std::unique_lock lock(handoff.mutex);
      handoff.changed.wait(
          lock, [&] { return handoff.quit || reading.stream->ready_count < handoff.room; });
      // The run has ended: the status is not seen.
      if (handoff.quit) return status_error(StatusKind::stopped, "the run has ended");
      tagStatus joined = join_slot(reading, slot);
      handoff.changed.notify_all();
      return joined;
    });
  } catch (...) {
    thrown = std::current_exception();
  }
  const std::lock_guard lock(handoff.mutex);
  if (status.ok && !thrown) piece_stream_finish(*reading.stream);
  handoff.status = std::move(status);
  handoff.thrown = thrown;
  handoff.done = true;
  handoff.changed.notify_all();
}

}  // namespace

// What an open source keeps for its reading: the reading, and either the gathered transactions or
// the stream with the thread that reads into it.
struct tagOrderReadingState {
  tagOrderReading reading;
  tagShardedGroups sharded;
  tagPieceStream stream;
  tagHandoff handoff;
  std::optional<std::thread> reader;
};

tagOrderSource::tagOrderSource() = default;

tagOrderSource::~tagOrderSource() {
  if (!state) return;
  tagHandoff& handoff = state->handoff;
  {
    const std::lock_guard lock(handoff.mutex);
    handoff.quit = true;
    handoff.changed.notify_all();
  }
  if (state->reader) state->reader->join();
  progress_finish(state->reading.progress);
}

tagStatus open_order_source(const std::string& name, const tagOrderColumns& columns,
                            const tagOrderSourceOptions& options, tagOrderSource& source) {
  assert(!source.state);
  assert(options.threads >= 1 && options.piece_bytes >= 1);
  source.state = std::make_unique<tagOrderReadingState>();
  tagOrderReadingState& state = *source.state;
  tagOrderReading& reading = state.reading;
  if (tagStatus opened =
          open_dataset_with_progress(name, options.show_progress, reading.source, reading.progress,
                                     options.progress_delay, options.stop);
      !opened.ok) {
    return opened;
  }
  reading.piece_bytes = options.piece_bytes;
  reading.threads = options.threads;
  reading.slots.resize(reading.threads * kOrderPiecesPerThread);
  reading.shape.columns = &columns;

  if (!columns.sorted && !columns.transaction.empty()) {
    reading.shape.shards = std::min(reading.threads, kMaxShards);
    state.sharded.chunk_size = options.slice_size == kWholeDataset
                                   ? std::numeric_limits<std::size_t>::max()
                                   : options.slice_size;
    const tagStatus status = gather_groups(reading, state.sharded);
    progress_finish(reading.progress);
    if (!status.ok) return status;
    source.read = [&sharded = state.sharded](std::size_t max_transactions, tagSplitItems& batch) {
      take_sharded(sharded, max_transactions, batch);
      return status_ok();
    };
    return status_ok();
  }
  // The rows stream: a thread of their own reads them while the run mines the batches taken.
  state.stream.parts = columns.transaction.size();
  reading.stream = &state.stream;
  tagHandoff& handoff = state.handoff;
  const std::size_t slice = options.slice_size;
  // A slice too long to count kReadySlices of holds everything: the product would wrap to a room
  // smaller than one batch, for which the reading and the run would wait on each other.
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  handoff.room =
      slice == kWholeDataset || slice > kMost / kReadySlices ? kMost : kReadySlices * slice;
  try {
    state.reader.emplace([&state] { read_for_run(state.reading, state.handoff); });
  } catch (const std::system_error&) {
    // No thread to be had: the data is read here, all of it before the first batch.
    handoff.room = std::numeric_limits<std::size_t>::max();
    read_for_run(reading, handoff);
  }
  source.read = [&state](std::size_t max_transactions, tagSplitItems& batch) {
    tagHandoff& shared = state.handoff;
    std::unique_lock lock(shared.mutex);
    shared.changed.wait(
        lock, [&] { return shared.done || state.stream.ready_count >= max_transactions; });
    if (shared.thrown) std::rethrow_exception(shared.thrown);
    if (!shared.status.ok) return shared.status;
    piece_stream_take(state.stream, max_transactions, batch);
    shared.changed.notify_all();
    return status_ok();
  };
  return status_ok();
}

}  // namespace ARL
