#include "miner/pipeline/stream_run.h"

#include <tbb/concurrent_queue.h>
#include <tbb/info.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cassert>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "miner/input/dataset_source.h"
#include "miner/input/progress.h"
#include "miner/mining/canonical_order.h"
#include "miner/mining/class_index.h"
#include "miner/mining/class_shares.h"
#include "miner/mining/slice_measures.h"
#include "miner/mining/thread_team.h"
#include "miner/slicing/slice_cutter.h"
#include "miner/slicing/slice_parse.h"

namespace ARL {
namespace {

// The input side of a run: blocks read into shared blocks of a pool and cut into slices that view
// them, or transactions read already split, a slice at a time.
struct tagSliceReader {
  // Exactly one of the two is set.
  const BlockReader* read_block = nullptr;
  const TransactionReader* read_batch = nullptr;
  const std::function<void(std::uint64_t lines)>& on_block;
  tagBlockPool* blocks = nullptr;
  // The last block read, and its bytes that are not cut yet.
  SharedBlock block;
  std::string_view rest;
  // The reader has given its last block, or failed.
  bool ended = false;
  tagSliceCutter cutter;
  tagStatus status;
  // Texts of mined slices, handed back by the mining threads so that the next slices are cut
  // into memory already in use instead of fresh pages: at most one per slice in flight.
  tbb::concurrent_queue<std::string>* spare_texts = nullptr;
  // A slice cut before the pipeline started, to size it: the first one the pipeline takes.
  std::optional<tagSlice> cut_ahead;
};

// Reads the next block when every byte read so far is cut. Returns false on a failed read, with
// the reader's status set.
bool refill(tagSliceReader& reader) {
  if (!reader.rest.empty() || reader.ended) return reader.status.ok;
  std::size_t got = 0;
  // The block read before goes back to the pool unless a slice still views it.
  reader.block.reset();
  tagFreshBlock fresh = take_block(*reader.blocks);
  tagStatus read =
      (*reader.read_block)(std::span<char>(fresh.data, reader.blocks->block_size), got);
  if (!read.ok) {
    reader.status = std::move(read);
    reader.ended = true;
    return false;
  }
  assert(got <= reader.blocks->block_size);
  reader.block = std::move(fresh.shared);
  reader.rest = std::string_view(fresh.data, got);
  reader.ended = got == 0;
  if (reader.on_block) {
    reader.on_block(reader.cutter.open.first_line + reader.cutter.line_feeds);
  }
  return true;
}

// Reads the next slice of split transactions into slice. Returns false when the data has no
// more and on a failed read (the reader's status says which).
bool next_split_slice(tagSliceReader& reader, tagSlice& slice) {
  if (reader.ended) return false;
  tagSliceCutter& cutter = reader.cutter;
  slice = tagSlice{};
  slice.is_split = true;
  slice.index = cutter.open.index;
  slice.first_line = cutter.open.first_line;
  tagStatus read = (*reader.read_batch)(cutter.slice_lines, slice.split);
  if (!read.ok) {
    reader.status = std::move(read);
    reader.ended = true;
    return false;
  }
  slice.line_count = slice.split.transaction_count();
  assert(slice.line_count <= cutter.slice_lines);
  reader.ended = slice.line_count < cutter.slice_lines;
  ++cutter.open.index;
  cutter.open.first_line += slice.line_count;
  if (reader.on_block) reader.on_block(cutter.open.first_line);
  return slice.line_count > 0;
}

// Cuts the next slice into slice, reading blocks as it needs them. Returns false at the end of
// the data and on a failed read (the reader's status says which).
bool next_slice(tagSliceReader& reader, tagSlice& slice) {
  if (reader.read_batch != nullptr) return next_split_slice(reader, slice);
  // A slice starts empty (take_slice left nothing behind), so this takes at most one spare text
  // per slice cut, as many as the mining gives back.
  std::string& text = reader.cutter.open.text;
  if (reader.spare_texts != nullptr && text.empty() && reader.spare_texts->try_pop(text)) {
    text.clear();
  }
  for (;;) {
    if (!refill(reader)) return false;
    if (reader.rest.empty()) return finish_slicing(reader.cutter, slice);
    if (fill_slice(reader.cutter, reader.rest, reader.block)) {
      slice = take_slice(reader.cutter);
      return true;
    }
  }
}

// Whether any byte of data follows what was cut; false on a failed read too. For split
// transactions: whether the last slice was a full one, which an empty slice may still follow.
bool has_more(tagSliceReader& reader) {
  if (reader.read_batch != nullptr) return reader.status.ok && !reader.ended;
  return refill(reader) && !reader.rest.empty();
}

// What mining a slice leaves once the slice itself is gone.
struct tagMinedSlice {
  std::size_t line_count = 0;
  tagSeparatorUse separators;
  std::vector<tagClassShare> shares;
  tagSliceMeasures measures;
  std::vector<tagNearMatch> near_classes;
};

// What every slice's mining reads: made once per run, shared read-only.
struct tagRunContext {
  const ItemList& classes;
  const tagStreamOptions& options;
  tagClassIndex index;
  tagNearIndex near;
};

// threads: the team of the slice's mining (1 when the slices are mined side by side). The slice's
// lines are put in one piece first, which may copy them.
tagMinedSlice mine_slice(tagSlice& slice, const tagRunContext& run, std::size_t threads) {
  tagMinedSlice mined;
  mined.line_count = slice.line_count;
  const char delimiter = run.options.delimiter;
  tagSliceItems items;
  if (slice.is_split) {
    items = view_split_items(slice.split);
  } else {
    const std::string_view text = slice_text(slice, delimiter);
    mined.separators = count_separator_use(text, delimiter);
    items = parse_slice_items(text, delimiter);
  }
  if (run.options.mining.slice_size == kWholeDataset) items = fp_sort_transactions(items);
  tagItemIds ids = intern_items(items);
  if (run.options.measures) mined.measures = fp_count_slice_measures(ids, run.index);
  if (run.options.near_classes) {
    mined.near_classes = fp_find_near_classes(ids, run.near, run.classes);
  }
  mined.shares =
      fp_mine_slice(std::move(ids), run.index, threads, run.options.mining.support_ratio);
  return mined;
}

// The fold stage, the one place where the slices' results meet: called once per slice, in slice
// order, so the result is the same for every thread count.
void fold_mined(tagStreamResult& result, tagMinedSlice mined, const tagRunContext& run) {
  result.transaction_count += mined.line_count;
  fold_separator_use(result.separators, mined.separators);
  ++result.slice_count;
  if (run.options.measures) {
    fp_fold_measures(result.measures, mined.measures, mined.shares, run.classes);
  }
  for (tagNearMatch& match : mined.near_classes) {
    std::string& first = result.near_classes[match.position];
    if (first.empty()) first = std::move(match.item);
  }
  fp_fold_slice(result.fold, std::move(mined.shares));
}

// The pipeline's three filters, one functor each. The first and the last run on one thread at a
// time, in slice order; the middle one on every thread of the pipeline at once.

// Reads and cuts: hands out the slice cut ahead to size the run, then the slices after it, and
// stops the pipeline at the end of the data or on a failed read (the reader keeps its status).
struct tagCutSlices {
  tagSliceReader& reader;

  tagSlice operator()(tbb::flow_control& control) const {
    tagSlice slice;
    if (reader.cut_ahead) {
      slice = std::move(*reader.cut_ahead);
      reader.cut_ahead.reset();
    } else if (!next_slice(reader, slice)) {
      control.stop();
    }
    return slice;
  }
};

// Mines one slice on the calling thread alone and gives its text back to the reader for reuse.
struct tagMineSlice {
  const tagRunContext& run;
  tbb::concurrent_queue<std::string>& spare_texts;

  tagMinedSlice operator()(tagSlice slice) const {
    tagMinedSlice mined = mine_slice(slice, run, 1);
    if (!slice.is_split) spare_texts.push(std::move(slice.text));
    return mined;
  }
};

// Folds each slice's results into the run's, in slice order.
struct tagFoldSlice {
  tagStreamResult& result;
  const tagRunContext& run;

  void operator()(tagMinedSlice mined) const { fold_mined(result, std::move(mined), run); }
};

// The run of fp_stream_mine and fp_stream_mine_transactions, for the reader that one of them
// sets.
tagStatus stream_mine(const BlockReader* read_block, const TransactionReader* read_batch,
                      const ItemList& classes, const tagStreamOptions& options,
                      tagStreamResult& result) {
  assert(options.block_size > 0);
  assert(options.mining.support_ratio > 0 && options.mining.support_ratio <= 1);
  const std::size_t wanted = options.threads != 0 ? options.threads : fp_default_team();
  tagRunContext run{
      .classes = classes, .options = options, .index = fp_index_classes(classes), .near = {}};
  if (options.near_classes) run.near = fp_index_near_classes(run.index);
  result = tagStreamResult{};
  result.fold = fp_start_fold(classes.size());
  if (options.near_classes) result.near_classes.resize(classes.size());
  const std::size_t slice_lines = options.mining.slice_size == kWholeDataset
                                      ? std::numeric_limits<std::size_t>::max()
                                      : options.mining.slice_size;

  // Declared before the reader and the slices, so that it outlives every block they view.
  tagBlockPool blocks;
  blocks.block_size = options.block_size;
  tagSliceReader reader{.read_block = read_block,
                        .read_batch = read_batch,
                        .on_block = options.on_block,
                        .blocks = &blocks,
                        .block = {},
                        .rest = {},
                        .ended = false,
                        .cutter = start_slicing(slice_lines, 0, 0, options.delimiter),
                        .status = status_ok(),
                        .spare_texts = nullptr,
                        .cut_ahead = std::nullopt};
  tagSlice first;
  if (!next_slice(reader, first)) return reader.status;
  const bool more = has_more(reader);
  if (!reader.status.ok) return reader.status;
  if (!more) {
    // A single slice: the only parallel work is inside its mining, on a team of the run's threads.
    fold_mined(result, mine_slice(first, run, wanted), run);
    return status_ok();
  }

  std::size_t threads = wanted;
  if (read_block != nullptr && options.expected_bytes > 0) {
    const std::uint64_t per_slice = std::max<std::uint64_t>(slice_bytes(first), 1);
    const std::uint64_t slices =
        std::max<std::uint64_t>(2, (options.expected_bytes + per_slice - 1) / per_slice);
    threads = static_cast<std::size_t>(std::min<std::uint64_t>(threads, slices));
  }
  // TBB runs an arena on no more threads than the cores the process may use, and says so on
  // standard error when asked for more (OMP_NUM_THREADS=8 on two cores).
  threads =
      std::min(threads, static_cast<std::size_t>(std::max(1, tbb::info::default_concurrency())));

  // Several slices: the pipeline's threads mine one slice each, so a slice's mining starts no
  // team of its own (a team per pipeline thread would put threads * threads on the cores).
  tbb::concurrent_queue<std::string> spare_texts;
  reader.spare_texts = &spare_texts;
  reader.cut_ahead = std::move(first);
  // TBB ends the process when the system refuses it a worker: the pipeline asks for no more
  // threads than the system will start.
  const std::size_t pipeline_threads = fp_available_threads(threads);
  tbb::task_arena arena(static_cast<int>(pipeline_threads));
  arena.execute([&] {
    tbb::parallel_pipeline(
        pipeline_threads * kSlicesPerThread,
        tbb::make_filter<void, tagSlice>(tbb::filter_mode::serial_in_order, tagCutSlices{reader}) &
            tbb::make_filter<tagSlice, tagMinedSlice>(tbb::filter_mode::parallel,
                                                      tagMineSlice{run, spare_texts}) &
            tbb::make_filter<tagMinedSlice, void>(tbb::filter_mode::serial_in_order,
                                                  tagFoldSlice{result, run}));
  });
  return reader.status;
}

}  // namespace

tagStatus fp_stream_mine(const BlockReader& read_block, const ItemList& classes,
                         const tagStreamOptions& options, tagStreamResult& result) {
  return stream_mine(&read_block, nullptr, classes, options, result);
}

tagStatus fp_stream_mine_transactions(const TransactionReader& read_batch, const ItemList& classes,
                                      const tagStreamOptions& options, tagStreamResult& result) {
  return stream_mine(nullptr, &read_batch, classes, options, result);
}

tagStatus fp_stream_mine_file(const std::string& name, const ItemList& classes,
                              const tagStreamOptions& options, tagStreamResult& result) {
  std::unique_ptr<tagDatasetSource> source;
  const WriterWait on_wait = [&](bool waiting) {
    progress_show_wait(options.show_progress, name, waiting);
  };
  if (tagStatus opened = open_dataset_source(name, source, on_wait, progress_delay()); !opened.ok) {
    return opened;
  }
  tagProgress progress = progress_start_for(options.show_progress, *source);
  tagStreamOptions with_progress = options;
  if (source->codec == DatasetCodec::plain && !source->is_stream) {
    with_progress.expected_bytes = source->total_bytes;
  }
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
