#ifndef LODE_MINER_PIPELINE_STREAM_RUN_H_
#define LODE_MINER_PIPELINE_STREAM_RUN_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/status.h"
#include "miner/fold/measure_fold.h"
#include "miner/fold/share_fold.h"
#include "miner/input/progress.h"
#include "miner/mining/items.h"
#include "miner/mining/mining_params.h"
#include "miner/mining/near_classes.h"
#include "miner/slicing/dataset_readers.h"
#include "miner/slicing/line_format.h"
#include "miner/slicing/separator_use.h"
#include "miner/slicing/split_items.h"

namespace ARL {

// The dataset is read in blocks of this many bytes.
inline constexpr std::size_t kStreamBlockSize = std::size_t{1} << 20;

// Slices in flight at once, per thread: enough that a thread finishing a slice finds a free slot
// while an earlier slice, slow or its thread held up, keeps the fold waiting, few enough that the
// slices' memory stays small (a slice's text, its parse and its mining exist only while it is
// mined; a slice mined and not yet folded keeps only its results).
inline constexpr std::size_t kSlicesPerThread = 8;

struct tagStreamOptions {
  // Bytes asked of the reader at a time.
  std::size_t block_size = kStreamBlockSize;
  // Threads of the run; 0 for the OpenMP maximum (OMP_NUM_THREADS when set).
  std::size_t threads = 0;
  // The size of the data in bytes when known beforehand (a regular file), 0 otherwise. The
  // pipeline then takes no more threads than the data has slices, judged by the first slice's
  // size, as a thread without a slice to mine would only cost its start.
  std::uint64_t expected_bytes = 0;
  // fp_stream_mine_file draws the progress line (miner/input/progress.h) while it reads, from
  // progress_delay on.
  bool show_progress = false;
  std::chrono::milliseconds progress_delay = kProgressDelay;
  // The slice size and the support ratio.
  tagMiningParams mining;
  // The byte between the items of a line (--delimiter); runs of it are one, as for commas.
  char delimiter = lines::kItemSeparator;
  // Count in the same pass what fp_measure_rules needs (result.measures); off, the run costs
  // nothing for it.
  bool measures = false;
  // Look for items that a class name nearly matches (result.near_classes).
  bool near_classes = false;
  // Keep the data's first this many bytes (result.head), for a look at its first lines; 0 keeps
  // none. Split transactions have no bytes to keep.
  std::size_t head_bytes = 0;
  // Called by the reading side after every block with the number of lines cut so far, one call
  // at a time.
  std::function<void(std::uint64_t lines)> on_block;
  // When set, the run looks at it before every block or batch it reads and, once it is true,
  // reads no more and ends with the failed status status_stopped(); slices already in flight are
  // mined and folded first. A whole dataset mined as one slice stops only before its mining.
  // fp_stream_mine_file hands it to the dataset source too, whose waits for a stream's bytes it
  // ends (open_dataset_source).
  const std::atomic<bool>* stop = nullptr;
};

// What a streaming run gives: the dataset's size and the class shares of all its slices.
struct tagStreamResult {
  std::uint64_t transaction_count = 0;
  // Slices mined.
  std::uint64_t slice_count = 0;
  tagShareFold fold;
  // With options.measures: the counts of all slices.
  tagMeasureFold measures;
  // How the dataset's lines use the item separator (separator_use.h).
  tagSeparatorUse separators;
  // With options.head_bytes: the data's first head_bytes bytes, all of them when it is shorter.
  std::string head;
  // With options.near_classes: per class position, an item that has the class's loose name
  // (fp_loose_name) without being the class: the least in item order of the first slice that
  // holds one; empty when there is none.
  std::vector<std::string> near_classes;
};

// Mines the dataset that read_block delivers against classes, reading it once and never holding
// it whole; the rules are fp_fold_rules(result.fold, classes), the same as fp_growth gives for
// the dataset's transactions as sets (each item a transaction repeats dropped where it comes
// again, fp_drop_repeated_items), and result.transaction_count is the number of lines.
//
// Threads: the run's threads are choose_thread_count(options.threads) (options.threads, else
// OMP_NUM_THREADS, else the cores). A dataset of at most one slice (options.mining.slice_size
// lines, or all with kWholeDataset) is one mining call on a team of the run's threads; with
// kWholeDataset its transactions, as sets, are first put into the order of fp_sort_transactions, so
// that the rules do not depend on the order of the lines. A longer one is cut into slices of that
// many lines (the last one possibly shorter) that are parsed and mined on an ordered pipeline of
// the run's threads (run_in_order; no more than the expected number of slices, nor than the cores
// (count_cores) or the threads the system will start; fewer where it refuses some later), each
// slice on one thread with no team of its own, at most kSlicesPerThread slices per thread in
// flight; their results are folded in slice order as they finish. Reading and cutting happen on
// one pipeline thread at a time, in order, and so does the fold; the mining threads read blocks
// (blocks_ahead.h) and cut slices a few ahead of the takes, so that a take only hands over a
// slice cut already. The cut only finds where slices end, as the slices view the blocks read
// (block_pool.h) and are put in one piece, parsed and mined on the mining threads. Memory stays
// flat in the data's size: the slices in flight and cut ahead, and at most kViewedBlocks blocks
// per slice.
//
// On a failed read, returns that status; result is then incomplete. Allocation failures
// propagate as std::bad_alloc.
// REQUIRES: options.block_size > 0; 0 < options.mining.support_ratio <= 1.
tagStatus fp_stream_mine(const BlockReader& read_block, const ItemList& classes,
                         const tagStreamOptions& options, tagStreamResult& result);

// The same for transactions given already split into items (order lines, lists from a host
// language): read_batch is asked for a slice of transactions at a time, and the run is the one
// fp_stream_mine gives for lines holding those items (result.separators stays empty, as there
// are no lines). options.block_size and options.expected_bytes are not used.
tagStatus fp_stream_mine_transactions(const TransactionReader& read_batch, const ItemList& classes,
                                      const tagStreamOptions& options, tagStreamResult& result);

// The same for the dataset called name, opened as open_dataset_source does (plain, pipe,
// compressed); fails with its "cannot read '<name>': <reason>". Compressed data is decoded on
// no more than options.threads threads when it asks for some. The progress line, when shown, is
// erased before this returns.
tagStatus fp_stream_mine_file(const std::string& name, const ItemList& classes,
                              const tagStreamOptions& options, tagStreamResult& result);

}  // namespace ARL

#endif  // LODE_MINER_PIPELINE_STREAM_RUN_H_
