#include "miner/run/stream_run.h"

#include <omp.h>
#include <tbb/concurrent_queue.h>
#include <tbb/info.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cassert>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "miner/input/dataset_source.h"
#include "miner/mining/class_shares.h"
#include "miner/mining/prefix_paths.h"
#include "miner/mining/thread_team.h"
#include "miner/output/progress.h"
#include "miner/run/rule_mining.h"
#include "miner/slicing/slice_cutter.h"
#include "miner/slicing/slice_parse.h"

namespace ARL {
namespace {

// The input side of a run: blocks read into one buffer and cut into slices.
struct tagSliceReader {
  const tagBlockReader& read_block;
  const std::function<void(std::uint64_t lines)>& on_block;
  std::span<char> buffer;
  // The bytes of the last block that are not cut yet.
  std::string_view rest;
  // The reader has given its last block, or failed.
  bool ended = false;
  tagSliceCutter cutter;
  tagStatus status;
  // Texts of mined slices, handed back by the mining threads so that the next slices are cut
  // into memory already in use instead of fresh pages: at most one per slice in flight.
  tbb::concurrent_queue<std::string>* spare_texts = nullptr;
};

// Reads the next block when every byte read so far is cut. Returns false on a failed read, with
// the reader's status set.
bool refill(tagSliceReader& reader) {
  if (!reader.rest.empty() || reader.ended) return reader.status.ok;
  std::size_t got = 0;
  tagStatus read = reader.read_block(reader.buffer, got);
  if (!read.ok) {
    reader.status = std::move(read);
    reader.ended = true;
    return false;
  }
  assert(got <= reader.buffer.size());
  reader.rest = std::string_view(reader.buffer.data(), got);
  reader.ended = got == 0;
  if (reader.on_block) {
    reader.on_block(reader.cutter.open.first_line + reader.cutter.line_feeds);
  }
  return true;
}

// Cuts the next slice into slice, reading blocks as it needs them. Returns false at the end of
// the data and on a failed read (the reader's status says which).
bool next_slice(tagSliceReader& reader, tagSlice& slice) {
  std::string& text = reader.cutter.open.text;
  if (reader.spare_texts != nullptr && text.capacity() == 0 && reader.spare_texts->try_pop(text)) {
    text.clear();
  }
  for (;;) {
    if (!refill(reader)) return false;
    if (reader.rest.empty()) return finish_slicing(reader.cutter, slice);
    if (fill_slice(reader.cutter, reader.rest)) {
      slice = take_slice(reader.cutter);
      return true;
    }
  }
}

// Whether any byte of data follows what was cut; false on a failed read too.
bool has_more(tagSliceReader& reader) { return refill(reader) && !reader.rest.empty(); }

// What mining a slice leaves once the slice itself is gone.
struct tagMinedSlice {
  std::size_t line_count = 0;
  std::vector<tagClassShare> shares;
};

tagMinedSlice mine_slice(const tagSlice& slice, const tagClassIndex& index) {
  tagMinedSlice mined;
  mined.line_count = slice.line_count;
  mined.shares = fp_mine_slice(parse_slice_items(slice.text), index);
  return mined;
}

// The fold stage, the one place where the slices' results meet: called once per slice, in slice
// order, so the result is the same for every thread count.
void fold_mined(tagStreamResult& result, tagMinedSlice mined) {
  result.transaction_count += mined.line_count;
  fp_fold_slice(result.fold, std::move(mined.shares));
}

// Sets the OpenMP team size for regions that the calling thread starts, while it lives.
struct tagOmpTeamSize {
  int saved;
  explicit tagOmpTeamSize(int threads) : saved(omp_get_max_threads()) {
    omp_set_num_threads(threads);
  }
  ~tagOmpTeamSize() { omp_set_num_threads(saved); }
  tagOmpTeamSize(const tagOmpTeamSize&) = delete;
  tagOmpTeamSize& operator=(const tagOmpTeamSize&) = delete;
};

}  // namespace

tagStatus fp_stream_mine(const tagBlockReader& read_block, const ItemList& classes,
                         const tagStreamOptions& options, tagStreamResult& result) {
  assert(options.block_size > 0);
  const int threads =
      options.threads != 0 ? static_cast<int>(options.threads) : std::max(1, omp_get_max_threads());
  const tagClassIndex index = fp_index_classes(classes);
  result = tagStreamResult{};
  result.fold = fp_start_fold(classes.size());

  const auto buffer = std::make_unique_for_overwrite<char[]>(options.block_size);
  tagSliceReader reader{.read_block = read_block,
                        .on_block = options.on_block,
                        .buffer = std::span(buffer.get(), options.block_size),
                        .rest = {},
                        .ended = false,
                        .cutter = start_slicing(kSliceSize),
                        .status = status_ok(),
                        .spare_texts = nullptr};
  tagSlice first;
  if (!next_slice(reader, first)) return reader.status;
  const bool more = has_more(reader);
  if (!reader.status.ok) return reader.status;
  if (!more) {
    // A single slice: the only parallel work is inside its mining, on an OpenMP team.
    const tagOmpTeamSize team(threads);
    fold_mined(result, mine_slice(first, index));
    return status_ok();
  }

  // Several slices: the pipeline's threads mine one slice each, so a slice's mining starts no
  // team of its own (a team per pipeline thread would put threads * threads on the cores).
  bool first_pending = true;
  tbb::concurrent_queue<std::string> spare_texts;
  reader.spare_texts = &spare_texts;
  // TBB warns on standard error when asked for more workers than cores, and ends the process when
  // the system refuses it one: the pipeline asks for no more threads than there are cores and
  // than the system will start.
  const auto cores = static_cast<std::size_t>(std::max(1, tbb::info::default_concurrency()));
  const std::size_t pool = std::min(static_cast<std::size_t>(threads), cores);
  const std::size_t pipeline_threads = fp_available_threads(pool);
  tbb::task_arena arena(static_cast<int>(pipeline_threads));
  arena.execute([&] {
    tbb::parallel_pipeline(
        pipeline_threads * kSlicesPerThread,
        tbb::make_filter<void, tagSlice>(tbb::filter_mode::serial_in_order,
                                         [&](tbb::flow_control& control) {
                                           tagSlice slice;
                                           if (first_pending) {
                                             first_pending = false;
                                             slice = std::move(first);
                                           } else if (!next_slice(reader, slice)) {
                                             control.stop();
                                           }
                                           return slice;
                                         }) &
            tbb::make_filter<tagSlice, tagMinedSlice>(tbb::filter_mode::parallel,
                                                      [&](const tagSlice& slice) {
                                                        const tagOmpTeamSize alone(1);
                                                        return mine_slice(slice, index);
                                                      }) &
            tbb::make_filter<tagMinedSlice, void>(
                tbb::filter_mode::serial_in_order,
                [&](tagMinedSlice mined) { fold_mined(result, std::move(mined)); }));
  });
  return reader.status;
}

tagStatus fp_stream_mine_file(const std::string& name, const ItemList& classes,
                              const tagStreamOptions& options, tagStreamResult& result) {
  std::unique_ptr<tagDatasetSource> source;
  if (tagStatus opened = open_dataset_source(name, source); !opened.ok) return opened;
  tagProgress progress = progress_start_for(options.show_progress, *source);
  tagStreamOptions with_progress = options;
  with_progress.on_block = [&](std::uint64_t lines) {
    if (options.on_block) options.on_block(lines);
    progress_update_for(progress, lines, *source);
  };
  tagStatus status = fp_stream_mine(
      [&source](std::span<char> buffer, std::size_t& got) {
        return read_dataset_block(*source, buffer, got);
      },
      classes, with_progress, result);
  progress_finish(progress);
  return status;
}

}  // namespace ARL
