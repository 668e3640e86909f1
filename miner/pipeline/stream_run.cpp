#include "miner/pipeline/stream_run.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "common/brief_wait.h"
#include "common/core_count.h"
#include "common/ordered_pipeline.h"
#include "common/thread_team.h"
#include "common/waiting_read.h"
#include "miner/input/dataset_source.h"
#include "miner/input/progress.h"
#include "miner/mining/basket_sets.h"
#include "miner/mining/canonical_order.h"
#include "miner/mining/class_index.h"
#include "miner/mining/class_shares.h"
#include "miner/mining/slice_measures.h"
#include "miner/pipeline/whole_dataset_room.h"
#include "miner/slicing/blocks_ahead.h"
#include "miner/slicing/slice_cutter.h"
#include "miner/slicing/slice_parse.h"

namespace ARL {

namespace {

// Texts of mined slices, handed back by the mining threads so that the next slices are cut into
// memory already in use instead of fresh pages: at most one per slice in flight. Any thread gives
// one back while the take, one thread at a time, takes one out; each does so once per slice, so a
// plain lock costs nothing next to the slice.
struct tagSpareTexts {
  std::mutex mutex;
  std::deque<std::string> texts;
};

// Hands text to spare for the next slice cut.
void give_spare_text(tagSpareTexts& spare, std::string text) {
  const std::lock_guard lock(spare.mutex);
  spare.texts.push_back(std::move(text));
}

// Moves the oldest spare text into text; false, text left as it is, when there is none.
bool take_spare_text(tagSpareTexts& spare, std::string& text) {
  const std::lock_guard lock(spare.mutex);
  if (spare.texts.empty()) return false;
  text = std::move(spare.texts.front());
  spare.texts.pop_front();
  return true;
}

// The input side of a run: blocks read into shared blocks of a pool and cut into slices that view
// them, or transactions read already split, a slice at a time.
struct tagSliceReader {
  // Exactly one of the two is set.
  const BlockReader* read_block = nullptr;
  const TransactionReader* read_batch = nullptr;
  const std::function<void(std::uint64_t lines)>& on_block;
  const std::atomic<bool>* stop = nullptr;
  // The blocks of read_block, read in order, some of them ahead by the mining threads.
  tagBlocksAhead* blocks = nullptr;
  // The last block read, and its bytes that are not cut yet.
  SharedBlock block;
  std::string_view rest;
  // The reader has given its last block, or failed.
  bool ended = false;
  tagSliceCutter cutter;
  tagStatus status;
  // The texts of mined slices to cut the next slices into; null while no slice is mined.
  tagSpareTexts* spare_texts = nullptr;
  // Where the data's first head_bytes bytes are kept as they are read.
  std::string* head = nullptr;
  std::size_t head_bytes = 0;
};

// Whether the run was asked to stop; the reader then ends with status_stopped().
bool stopped(tagSliceReader& reader) {
  if (!stop_asked(reader.stop)) return false;
  reader.status = status_stopped();
  reader.ended = true;
  return true;
}

// Reads the next block when every byte read so far is cut. Returns false on a failed read, with
// the reader's status set.
bool refill(tagSliceReader& reader) {
  if (!reader.rest.empty() || reader.ended) return reader.status.ok;
  if (stopped(reader)) return false;
  // The block read before goes back to the pool unless a slice still views it.
  reader.block.reset();
  tagReadBlock read = next_block(*reader.blocks);
  if (!read.status.ok) {
    reader.status = std::move(read.status);
    reader.ended = true;
    return false;
  }
  reader.block = std::move(read.block);
  reader.rest = read.bytes;
  reader.ended = read.bytes.empty();
  if (reader.head != nullptr && reader.head->size() < reader.head_bytes) {
    reader.head->append(read.bytes.substr(0, reader.head_bytes - reader.head->size()));
  }
  if (reader.on_block) {
    reader.on_block(reader.cutter.open.first_line + reader.cutter.line_feeds);
  }
  return true;
}

// Reads the next slice of split transactions into slice. Returns false when the data has no
// more and on a failed read (the reader's status says which).
bool next_split_slice(tagSliceReader& reader, tagSlice& slice) {
  if (reader.ended || stopped(reader)) return false;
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
  if (reader.spare_texts != nullptr && text.empty() && take_spare_text(*reader.spare_texts, text)) {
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

// Mines ids, the transactions of one slice interned, into mined. A basket is a set: the repeats
// go first.
void mine_ids(tagItemIds ids, const tagRunContext& run, std::size_t threads, tagMinedSlice& mined) {
  if (run.options.measures) mined.measures = fp_count_slice_measures(ids, run.index);
  if (run.options.near_classes) {
    mined.near_classes = fp_find_near_classes(ids, run.near, run.classes);
  }
  mined.shares =
      fp_mine_slice(std::move(ids), run.index, threads, run.options.mining.support_ratio);
}

// The text of slice, not split, put in one piece (which may copy it); mined counts its separators.
std::string_view counted_text(tagSlice& slice, char delimiter, tagMinedSlice& mined) {
  const std::string_view text = slice_text(slice, delimiter);
  fold_separator_use(mined.separators, count_separator_use(text, delimiter));
  return text;
}

// The items of slice, whose separators mined counts: views of its text or of its split
// transactions.
tagSliceItems slice_items(tagSlice& slice, char delimiter, tagMinedSlice& mined) {
  if (slice.is_split) return view_split_items(slice.split);
  return parse_slice_items(counted_text(slice, delimiter, mined), delimiter);
}

// Mines slice into mined on a team of threads (1 when the slices are mined side by side).
void mine_slice(tagSlice& slice, const tagRunContext& run, std::size_t threads,
                tagMinedSlice& mined) {
  mined.line_count = slice.line_count;
  const char delimiter = run.options.delimiter;
  // A text is parsed and interned in one pass.
  // A text is parsed and interned in one pass.
  tagItemIds ids = slice.is_split
                       ? intern_items(view_split_items(slice.split))
                       : parse_slice_ids(counted_text(slice, delimiter, mined), delimiter);
  fp_drop_repeated_items(ids);
  mine_ids(std::move(ids), run, threads, mined);
}

// Lines of the whole dataset taken at a time: each piece is interned and its text given back
// before the next is cut, so that the dataset is held as ids alone.
constexpr std::size_t kWholeDatasetPieceLines = std::size_t{1} << 16;

// The shape of the whole dataset foreseen from its first piece, of piece_bytes of the
// expected_bytes of all: its lines and items as many times more, its distinct items as many as
// the piece's at least. ids: the piece's, repeats dropped.
tagWholeDatasetShape foresee_whole_dataset(const tagItemIds& ids, std::uint64_t piece_bytes,
                                           std::uint64_t expected_bytes, double nodes_per_item) {
  const double scale = static_cast<double>(expected_bytes) / static_cast<double>(piece_bytes);
  const auto scaled = [scale](std::uint64_t count) {
    return static_cast<std::uint64_t>(static_cast<double>(count) * scale);
  };
  return {.transactions = scaled(ids.transaction_count()),
          .items = scaled(ids.items.size()),
          .distinct = ids.names.size(),
          .nodes_per_item = nodes_per_item};
}

// Mines every slice the reader gives as one, the whole dataset, into mined on a team of threads:
// the pieces interned one by one, the repeats of each transaction dropped, and the sets put in
// one order whatever the order of the lines and of the items within them. Fails when a read
// fails, and when the mining would not fit in the memory the process can have: foreseen after the
// first piece of a file of known size, and for certain once every piece is interned, before the
// long work either time.
tagStatus mine_whole_dataset(tagSliceReader& reader, const tagRunContext& run, std::size_t threads,
                             std::uint64_t expected_bytes, tagMinedSlice& mined) {
  tagPiecewiseIds all;
  tagSlice piece;
  double nodes_per_item = 1;
  for (bool first = true; next_slice(reader, piece); first = false) {
    mined.line_count += piece.line_count;
    const std::uint64_t piece_bytes = piece.is_split ? 0 : slice_bytes(piece);
    const tagSliceItems items = slice_items(piece, run.options.delimiter, mined);
    if (first) {
      tagItemIds sample = intern_items(items);
      fp_drop_repeated_items(sample);
      const bool more = expected_bytes > piece_bytes && piece_bytes > 0;
      const tagWholeDatasetShape foreseen =
          more ? foresee_whole_dataset(sample, piece_bytes, expected_bytes, 1)
               : tagWholeDatasetShape{};
      nodes_per_item = fp_nodes_per_item(std::move(sample));
      if (more) {
        tagWholeDatasetShape shape = foreseen;
        shape.nodes_per_item = nodes_per_item;
        if (tagStatus room = fp_check_whole_dataset_room(shape, threads, true); !room.ok) {
          return room;
        }
      }
    }
    add_interned_piece(all, items);
    piece = tagSlice{};
  }
  if (!reader.status.ok) return reader.status;
  if (mined.line_count == 0) return status_ok();
  finish_interned_pieces(all);
  tagItemIds& ids = all.ids;
  fp_drop_repeated_items(ids);
  const tagWholeDatasetShape shape{.transactions = ids.transaction_count(),
                                   .items = ids.items.size(),
                                   .distinct = ids.names.size(),
                                   .nodes_per_item = nodes_per_item};
  if (tagStatus room = fp_check_whole_dataset_room(shape, threads); !room.ok) return room;
  fp_sort_transactions(ids);
  mine_ids(std::move(ids), run, threads, mined);
  return status_ok();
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

// Slices cut ahead of the takes, at most: takes come far enough apart that one slice cut ahead
// serves, and each one more holds the blocks it views.
constexpr std::size_t kSlicesCutAhead = 1;

// Slices cut ahead of their take by the mining threads, in order, so that the take, one thread
// at a time, only hands over a slice cut already: a thread that cuts (or waits for a read)
// holds up no other thread's take while cut slices are left.
struct tagSlicesAhead {
  // Guards what follows.
  std::mutex mutex;
  // Told of each slice cut ahead, and of the end of a thread's cutting.
  std::condition_variable changed;
  std::deque<tagSlice> ready;
  // A thread is cutting: the reader is used by it alone.
  bool cutting = false;
  // The reader has given its last slice, or failed.
  bool done = false;
  // Slices cut ahead, at most.
  std::size_t most = 0;
};

// The cutting taken by the calling thread (ahead.cutting set), given back when it goes away,
// with the waiting take told.
struct tagCuttingTurn {
  tagSlicesAhead& ahead;
  ~tagCuttingTurn() {
    {
      const std::lock_guard lock(ahead.mutex);
      ahead.cutting = false;
    }
    ahead.changed.notify_all();
  }
};

// The pipeline's three stages, each on a slot of its own: a slice is cut into its slot, mined
// there, and its results folded from there. The first and the last run on one thread at a time,
// in slice order; the middle one on every thread of the pipeline at once.
struct tagSliceStages {
  tagSliceReader& reader;
  tagStreamResult& result;
  const tagRunContext& run;
  tagSpareTexts& spare_texts;
  tagSlicesAhead& ahead;
  std::vector<tagSlice> slices;
  std::vector<tagMinedSlice> mined;
};

// Cuts the next slice into slice (the cutting taken); false, with ahead.done set, at the end of
// the data or on a failed read (the reader keeps its status).
bool cut_next(tagSliceStages& stages, tagSlice& slice) {
  if (next_slice(stages.reader, slice)) return true;
  const std::lock_guard lock(stages.ahead.mutex);
  stages.ahead.done = true;
  return false;
}

// Cuts slices ahead until ahead.most wait, unless another thread is cutting or the data has
// ended.
void cut_ahead(tagSliceStages& stages) {
  tagSlicesAhead& ahead = stages.ahead;
  {
    const std::lock_guard lock(ahead.mutex);
    if (ahead.cutting || ahead.done || ahead.ready.size() >= ahead.most) return;
    ahead.cutting = true;
  }
  const tagCuttingTurn turn{ahead};
  for (;;) {
    tagSlice slice;
    if (!cut_next(stages, slice)) return;
    bool enough = false;
    {
      const std::lock_guard lock(ahead.mutex);
      ahead.ready.push_back(std::move(slice));
      enough = ahead.ready.size() >= ahead.most;
    }
    ahead.changed.notify_all();
    if (enough) return;
  }
}

// Puts the next slice into its slot: the oldest one cut ahead, else one cut now (after a cut
// under way on another thread, which comes first). False at the end of the data or on a failed
// read (the reader keeps its status).
bool cut_into(tagSliceStages& stages, std::size_t slot) {
  tagSlicesAhead& ahead = stages.ahead;
  tagSlice& slice = stages.slices[slot];
  {
    std::unique_lock lock(ahead.mutex);
    // A thread cutting ahead hands over each slice as it is cut, so the take waits for its
    // first slice and not for the end of its cutting. The wait is brief, one-at-a-time as the
    // take is, and sleeps when it is not: a stalled input (a pipe whose writer pauses) keeps the
    // cutting thread in its read for as long as it likes.
    wait_soon(ahead.changed, lock, [&] { return !ahead.ready.empty() || !ahead.cutting; });
    if (!ahead.ready.empty()) {
      slice = std::move(ahead.ready.front());
      ahead.ready.pop_front();
      return true;
    }
    if (ahead.done) return false;
    ahead.cutting = true;
  }
  const tagCuttingTurn turn{ahead};
  return cut_next(stages, slice);
}

// Mines the slice in the slot on the calling thread alone and gives its text back to the reader
// for reuse. First it cuts slices and reads blocks ahead for the takes when they are due, so that
// the take, one slice at a time, waits for neither.
void mine_in(tagSliceStages& stages, std::size_t slot) {
  if (stages.reader.read_block != nullptr) {
    read_ahead(*stages.reader.blocks);
    cut_ahead(stages);
  }
  tagSlice& slice = stages.slices[slot];
  mine_slice(slice, stages.run, 1, stages.mined[slot]);
  if (!slice.is_split) give_spare_text(stages.spare_texts, std::move(slice.text));
  slice = tagSlice{};
}

// Folds the slice's results in the slot into the run's.
void fold_from(tagSliceStages& stages, std::size_t slot) {
  fold_mined(stages.result, std::exchange(stages.mined[slot], tagMinedSlice{}), stages.run);
}

// The run of fp_stream_mine and fp_stream_mine_transactions, for the reader that one of them
// sets.
tagStatus stream_mine(const BlockReader* read_block, const TransactionReader* read_batch,
                      const ItemList& classes, const tagStreamOptions& options,
                      tagStreamResult& result) {
  assert(options.block_size > 0);
  assert(options.mining.support_ratio > 0 && options.mining.support_ratio <= 1);
  const std::size_t wanted = choose_thread_count(options.threads);
  tagRunContext run{
      .classes = classes, .options = options, .index = fp_index_classes(classes), .near = {}};
  if (options.near_classes) run.near = fp_index_near_classes(run.index);
  result = tagStreamResult{};
  result.fold = fp_start_fold(classes.size());
  if (options.near_classes) result.near_classes.resize(classes.size());
  const bool whole = options.mining.slice_size == kWholeDataset;
  const std::size_t slice_lines = whole ? kWholeDatasetPieceLines : options.mining.slice_size;

  // Declared before the blocks read ahead, the reader and the slices, so that it outlives every
  // block they hold.
  tagBlockPool pool;
  pool.block_size = options.block_size;
  tagBlocksAhead blocks;
  blocks.read = read_block;
  blocks.pool = &pool;
  blocks.stop = options.stop;
  tagSliceReader reader{.read_block = read_block,
                        .read_batch = read_batch,
                        .on_block = options.on_block,
                        .stop = options.stop,
                        .blocks = &blocks,
                        .block = {},
                        .rest = {},
                        .ended = false,
                        .cutter = start_slicing(slice_lines, 0, 0, options.delimiter),
                        .status = status_ok(),
                        .spare_texts = nullptr,
                        .head = &result.head,
                        .head_bytes = read_block != nullptr ? options.head_bytes : 0};
  if (whole) {
    // One slice, of every piece: the only parallel work is inside its mining.
    tagMinedSlice mined;
    const std::uint64_t expected = read_block != nullptr ? options.expected_bytes : 0;
    if (tagStatus status = mine_whole_dataset(reader, run, wanted, expected, mined); !status.ok) {
      return status;
    }
    if (mined.line_count > 0) fold_mined(result, std::move(mined), run);
    return status_ok();
  }
  tagSlice first;
  if (!next_slice(reader, first)) return reader.status;
  const bool more = has_more(reader);
  if (!reader.status.ok) return reader.status;
  if (!more) {
    // A single slice: the only parallel work is inside its mining, on a team of the run's threads.
    tagMinedSlice mined;
    mine_slice(first, run, wanted, mined);
    fold_mined(result, std::move(mined), run);
    return status_ok();
  }

  std::size_t threads = wanted;
  if (read_block != nullptr && options.expected_bytes > 0) {
    const std::uint64_t per_slice = std::max<std::uint64_t>(slice_bytes(first), 1);
    const std::uint64_t slices =
        std::max<std::uint64_t>(2, (options.expected_bytes + per_slice - 1) / per_slice);
    threads = static_cast<std::size_t>(std::min<std::uint64_t>(threads, slices));
  }
  // No more threads than the cores the process may use: more would only take turns on them.
  threads = std::min(threads, count_cores());

  // Several slices: the pipeline's threads mine one slice each, so a slice's mining starts no
  // team of its own (a team per pipeline thread would put threads * threads on the cores). The
  // pipeline runs on a team of the miner's own threads, where a thread the system refuses (a
  // process or memory limit) makes the team smaller; a thread pool such as TBB's ends the process
  // then.
  tagSpareTexts spare_texts;
  reader.spare_texts = &spare_texts;
  // The slice cut to size the run is the first one taken.
  tagSlicesAhead ahead;
  ahead.ready.push_back(std::move(first));
  // Under a memory limit, each thread started takes room from the slices: the team is sized by
  // the threads that fit a moment before.
  threads = probe_available_threads(threads);
  const std::size_t slots = threads * kSlicesPerThread;
  ahead.most = kSlicesCutAhead;
  tagSliceStages stages{.reader = reader,
                        .result = result,
                        .run = run,
                        .spare_texts = spare_texts,
                        .ahead = ahead,
                        .slices = std::vector<tagSlice>(slots),
                        .mined = std::vector<tagMinedSlice>(slots)};
  run_in_order(threads, slots,
               {.take = [&stages](std::size_t slot) { return cut_into(stages, slot); },
                .work = [&stages](std::size_t slot) { mine_in(stages, slot); },
                .put = [&stages](std::size_t slot) { fold_from(stages, slot); }});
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
  tagProgress progress;
  if (tagStatus opened = open_dataset_with_progress(name, options.show_progress, source, progress,
                                                    options.progress_delay, options.stop);
      !opened.ok) {
    return opened;
  }
  // The decoding threads (half the cores by default) are capped by the threads asked for.
  if (options.threads != 0) {
    source->decode_threads = std::min(source->decode_threads, options.threads);
  }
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
