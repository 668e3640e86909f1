#include "generator/dataset_pipeline.h"

#include <sched.h>

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "generator/dataset_size.h"
#include "generator/engine_feed.h"

namespace {

enum class SlotState { free, drawn, formatted };

// One chunk of transactions: the name ids of all of them back to back, where each one ends, and
// the text made of them.
struct tagChunk {
  std::vector<std::uint32_t> ids;
  std::vector<std::size_t> ends;
  bool last = false;
  std::string text;
  SlotState state = SlotState::free;
};

// The chunks in flight and who does what next. Chunk number s lives in slot s % slots.size(); the
// drawing reuses a slot only once its chunk is written, so at most slots.size() chunks exist.
struct tagPipeline {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<tagChunk> slots;
  std::uint64_t drawn = 0;
  std::uint64_t next_to_format = 0;
  std::uint64_t next_to_write = 0;
  bool drawing_done = false;
  bool writing = false;
  tagStatus failure;
};

void format_chunk(const tagGenLists& lists, tagChunk& chunk) {
  chunk.text.clear();
  std::size_t begin = 0;
  for (std::size_t t = 0; t < chunk.ends.size(); ++t) {
    const std::size_t end = chunk.ends[t];
    const bool last = chunk.last && t + 1 == chunk.ends.size();
    gen_format_transaction(lists, chunk.ids.data() + begin, end - begin, last, chunk.text);
    begin = end;
  }
}

// Writes every formatted chunk that is next in order. Only one thread writes at a time; the
// others leave their chunks to it.
void write_ready_chunks(tagPipeline& pipeline, tagOutputFile& file,
                        std::unique_lock<std::mutex>& lock) {
  if (pipeline.writing) return;
  pipeline.writing = true;
  for (;;) {
    tagChunk& chunk = pipeline.slots[pipeline.next_to_write % pipeline.slots.size()];
    if (!pipeline.failure.ok || pipeline.next_to_write == pipeline.drawn ||
        chunk.state != SlotState::formatted) {
      break;
    }
    lock.unlock();
    tagStatus written = gen_write_output(file, chunk.text);
    lock.lock();
    if (!written.ok && pipeline.failure.ok) pipeline.failure = std::move(written);
    chunk.state = SlotState::free;
    ++pipeline.next_to_write;
    pipeline.changed.notify_all();
  }
  pipeline.writing = false;
}

void format_and_write(const tagGenLists& lists, tagPipeline& pipeline, tagOutputFile& file) {
  std::unique_lock lock(pipeline.mutex);
  for (;;) {
    pipeline.changed.wait(lock, [&] {
      return !pipeline.failure.ok || pipeline.next_to_format < pipeline.drawn ||
             pipeline.drawing_done;
    });
    if (!pipeline.failure.ok || pipeline.next_to_format == pipeline.drawn) return;
    tagChunk& chunk = pipeline.slots[pipeline.next_to_format % pipeline.slots.size()];
    ++pipeline.next_to_format;
    lock.unlock();
    bool formatted = true;
    try {
      format_chunk(lists, chunk);
    } catch (const std::bad_alloc&) {
      formatted = false;
    }
    lock.lock();
    if (!formatted) {
      if (pipeline.failure.ok) pipeline.failure = status_out_of_memory();
      pipeline.changed.notify_all();
      return;
    }
    chunk.state = SlotState::formatted;
    write_ready_chunks(pipeline, file, lock);
  }
}

// Starts the formatting threads; on the way out tells them that the drawing is over and joins
// them, so no thread outlives the pipeline, also when the drawing fails.
struct tagWorkers {
  tagPipeline& pipeline;
  std::vector<std::thread> threads;

  tagWorkers(const tagGenLists& lists, tagPipeline& shared, tagOutputFile& file, unsigned count)
      : pipeline(shared) {
    threads.reserve(count);
    for (unsigned t = 0; t < count; ++t) {
      threads.emplace_back(format_and_write, std::cref(lists), std::ref(pipeline), std::ref(file));
    }
  }
  ~tagWorkers() {
    {
      const std::lock_guard lock(pipeline.mutex);
      pipeline.drawing_done = true;
    }
    pipeline.changed.notify_all();
    for (std::thread& thread : threads) thread.join();
  }
  tagWorkers(const tagWorkers&) = delete;
  tagWorkers& operator=(const tagWorkers&) = delete;
};

void draw_chunks(const tagGenLists& lists, tagGenEngine& engine, std::uint64_t size,
                 tagPipeline& pipeline) {
  tagAttempt attempt;
  std::uint64_t remaining = size;
  while (remaining > 0) {
    tagChunk* chunk = nullptr;
    {
      std::unique_lock lock(pipeline.mutex);
      tagChunk& slot = pipeline.slots[pipeline.drawn % pipeline.slots.size()];
      pipeline.changed.wait(lock,
                            [&] { return !pipeline.failure.ok || slot.state == SlotState::free; });
      if (!pipeline.failure.ok) return;
      chunk = &slot;
    }
    chunk->ids.clear();
    chunk->ends.clear();
    const std::uint64_t count = std::min(remaining, kChunkTransactions);
    while (chunk->ends.size() < count) {
      gen_make_transaction(lists, engine, attempt);
      if (attempt.length < 3) continue;
      chunk->ids.insert(chunk->ids.end(), attempt.transaction.data(),
                        attempt.transaction.data() + attempt.length);
      chunk->ends.push_back(chunk->ids.size());
    }
    remaining -= count;
    chunk->last = remaining == 0;
    {
      const std::lock_guard lock(pipeline.mutex);
      chunk->state = SlotState::drawn;
      ++pipeline.drawn;
    }
    pipeline.changed.notify_all();
  }
  std::unique_lock lock(pipeline.mutex);
  pipeline.changed.wait(
      lock, [&] { return !pipeline.failure.ok || pipeline.next_to_write == pipeline.drawn; });
}

}  // namespace

unsigned gen_format_threads() {
  // The processors this process may run on, which taskset or a container may make fewer than
  // the machine has.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const unsigned processors = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                                  ? static_cast<unsigned>(CPU_COUNT(&allowed))
                                  : std::thread::hardware_concurrency();
  return std::clamp(processors > 1 ? processors - 1 : 1u, 1u, kMaxFormatThreads);
}

tagStatus gen_write_dataset(const tagGenLists& lists, tagGenEngine& engine, std::uint64_t size,
                            tagOutputFile& file, unsigned format_threads) {
  assert(size <= kMaxDatasetSize);
  assert(format_threads >= 1);
  if (size == 0) return status_ok();
  tagPipeline pipeline;
  pipeline.slots.resize(2 * std::size_t{format_threads} + 2);
  bool out_of_memory = false;
  {
    const tagWorkers workers(lists, pipeline, file, format_threads);
    tagEngineFeed feed;
    gen_start_feed(feed, engine);
    try {
      draw_chunks(lists, engine, size, pipeline);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
    gen_stop_feed(feed, engine);
  }
  if (out_of_memory && pipeline.failure.ok) return status_out_of_memory();
  return pipeline.failure;
}
