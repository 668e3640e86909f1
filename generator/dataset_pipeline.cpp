#include "generator/dataset_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <new>
#include <string>
#include <vector>

#include "common/core_count.h"
#include "common/ordered_pipeline.h"
#include "generator/dataset_size.h"
#include "generator/engine_feed.h"

namespace {

// One chunk of transactions: the name ids of all of them back to back, where each one ends, and
// the text made of them.
struct tagChunk {
  std::vector<std::uint32_t> ids;
  std::vector<std::size_t> ends;
  bool last = false;
  std::string text;
};

// The chunks in flight, a slot each, and how the writing went. The drawing and the writing run
// one thread at a time in chunk order (run_in_order), so only the stop is shared with the
// formatting.
struct tagChunkRun {
  const tagGenLists& lists;
  tagGenEngine& engine;
  tagOutputFile& file;
  std::vector<tagChunk> slots;
  std::uint64_t remaining = 0;
  tagAttempt attempt;
  // A write failed (failure says how) or a chunk could not be formatted: nothing more is drawn,
  // formatted or written, so the output ends where it did on one thread.
  std::atomic<bool> stopped{false};
  tagStatus failure;
};

// Draws the next chunk into chunk: kChunkTransactions accepted transactions, fewer for the last
// one. False when every transaction is drawn or the run has stopped.
bool draw_chunk(tagChunkRun& run, tagChunk& chunk) {
  if (run.remaining == 0 || run.stopped.load(std::memory_order_relaxed)) return false;
  chunk.ids.clear();
  chunk.ends.clear();
  const std::uint64_t count = std::min(run.remaining, kChunkTransactions);
  while (chunk.ends.size() < count) {
    gen_make_transaction(run.lists, run.engine, run.attempt);
    if (run.attempt.length < 3) continue;
    chunk.ids.insert(chunk.ids.end(), run.attempt.transaction.data(),
                     run.attempt.transaction.data() + run.attempt.length);
    chunk.ends.push_back(chunk.ids.size());
  }
  run.remaining -= count;
  chunk.last = run.remaining == 0;
  return true;
}

// Turns the chunk's transactions into its text. A chunk that cannot be had in memory stops the
// run before its failure reaches the caller, so that no chunk after the ones written is written.
void format_chunk(tagChunkRun& run, tagChunk& chunk) {
  if (run.stopped.load(std::memory_order_relaxed)) return;
  try {
    chunk.text.clear();
    std::size_t begin = 0;
    for (std::size_t t = 0; t < chunk.ends.size(); ++t) {
      const std::size_t end = chunk.ends[t];
      const bool last = chunk.last && t + 1 == chunk.ends.size();
      gen_format_transaction(run.lists, chunk.ids.data() + begin, end - begin, last, chunk.text);
      begin = end;
    }
  } catch (const std::bad_alloc&) {
    run.stopped.store(true, std::memory_order_relaxed);
    throw;
  }
}

// Writes the chunk's text unless the run has stopped; the first failed write stops it.
void write_chunk(tagChunkRun& run, const tagChunk& chunk) {
  if (run.stopped.load(std::memory_order_relaxed)) return;
  tagStatus written = gen_write_output(run.file, chunk.text);
  if (!written.ok) {
    run.failure = std::move(written);
    run.stopped.store(true, std::memory_order_relaxed);
  }
}

}  // namespace

unsigned gen_format_threads() {
  const std::size_t cores = count_cores();
  return static_cast<unsigned>(std::clamp<std::size_t>(cores - 1, 1, kMaxFormatThreads));
}

tagStatus gen_write_dataset(const tagGenLists& lists, tagGenEngine& engine, std::uint64_t size,
                            tagOutputFile& file, unsigned format_threads) {
  assert(size <= kMaxDatasetSize);
  assert(format_threads >= 1);
  if (size == 0) return status_ok();
  // The formatting threads and the drawing one take turns at the draws: each member of the team
  // draws a chunk when the draw is free, then formats it, so that one of them is always drawing
  // while the others format. The slots let the drawing run a few chunks ahead of the writing.
  const std::size_t team = std::size_t{format_threads} + 1;
  tagChunkRun run{.lists = lists,
                  .engine = engine,
                  .file = file,
                  .slots = std::vector<tagChunk>(2 * team),
                  .remaining = size,
                  .attempt = {},
                  .failure = status_ok()};
  bool out_of_memory = false;
  tagEngineFeed feed;
  gen_start_feed(feed, engine);
  try {
    run_in_order(team, run.slots.size(),
                 {.take = [&run](std::size_t slot) { return draw_chunk(run, run.slots[slot]); },
                  .work = [&run](std::size_t slot) { format_chunk(run, run.slots[slot]); },
                  .put = [&run](std::size_t slot) { write_chunk(run, run.slots[slot]); }});
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
  }
  gen_stop_feed(feed, engine);
  if (out_of_memory && run.failure.ok) return status_out_of_memory();
  return run.failure;
}
