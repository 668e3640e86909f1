// lodeminer-mpi: lodeminer's dialogue and rules, with the dataset mined by every rank of an MPI
// job. Rank 0 talks to the user; every rank mines the slices that start in its byte range.

#include <mpi.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/program.h"
#include "common/status.h"
#include "miner/cli/dialogue.h"
#include "miner/cli/miner_run.h"
#include "miner/cli/options.h"
#include "miner/cli/order_options.h"
#include "miner/cli/run_warnings.h"
#include "miner/fold/share_fold.h"
#include "miner/input/class_list.h"
#include "miner/mpi/dataset_check.h"
#include "miner/mpi/exchange.h"
#include "miner/mpi/mpi_file.h"
#include "miner/mpi/rank_range.h"
#include "miner/mpi/share_codec.h"
#include "miner/output/rule_output.h"
#include "miner/pipeline/stream_run.h"
#include "miner/slicing/line_format.h"

namespace {

constexpr std::string_view kProgram = "lodeminer-mpi";

constexpr std::string_view kUsage =
    "Usage: mpirun [-n N] lodeminer-mpi [options] [dataset]\n"
    "\n"
    "lodeminer on many machines: the same rules, the same output. Without a dataset on the\n"
    "command line, rank 0 runs lodeminer's dialogue: it asks on standard input for the name of\n"
    "a dataset file, prints the counts and one rule per class after the first:\n"
    "class => [ items ], then waits for Enter. With one, it prints the rules only. Every rank\n"
    "reads its share of the dataset, which must be a regular, uncompressed file under the same\n"
    "name on every node; rank 0 reads the class list and sends it to the others.\n"
    "\n"
    "Options (as lodeminer's):\n"
    "  --classes FILE  the class list (default classes.csv)\n"
    "  --support R     the support ratio that keeps an item on a path (default 0.06)\n"
    "  --slice N|all   transactions per slice (default 1000)\n"
    "  --format F      text (default), tsv, jsonl or svg, with the measures of every item\n"
    "  --min-lift X, --min-confidence X, --min-count N, --min-slices N\n"
    "                  drop from each rule the items whose whole-dataset measure is below the\n"
    "                  bound (strictly less); every rule keeps its own class\n"
    "  --top N         keep each rule's N items of highest lift besides its class\n"
    "  -q, --quiet     print no warnings (rank 0 prints lodeminer's, once)\n"
    "  -h, --help, -V, --version\n"
    "\n"
    "Answers can be piped:  printf 'data.csv\\n\\n' | mpirun -n 4 lodeminer-mpi\n"
    "\n"
    "Exit status: 0 when the rules were printed; 1 when a file cannot be read or split, no\n"
    "file name was given, the rules cannot be written, or memory ran out (one line on\n"
    "standard error from rank 0 says which); 2 for a bad command line.\n";

struct tagJob {
  MPI_Comm comm = MPI_COMM_WORLD;
  int rank = 0;
  int ranks = 1;
  tagMinerOptions options;
};

// The slice size that find_first_slice counts in: a whole-dataset "slice" starts at line 0 only.
std::uint64_t slice_lines(const tagJob& job) {
  const std::size_t size = job.options.mining.slice_size;
  return size == ARL::kWholeDataset ? UINT64_MAX : size;
}

// Prints warnings on rank 0's standard error unless the run is quiet.
void warn(const tagJob& job, const std::vector<std::string>& warnings) {
  if (job.options.quiet) return;
  for (const std::string& message : warnings) program_warn(kProgram, message);
}

// Runs a step of this rank alone; memory running out is a failure like any other, to be agreed
// on with the other ranks instead of ending this one.
template <typename Fn>
tagStatus guarded(Fn&& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return status_error("out of memory");
  }
}

// Rank 0's dialogue up to the file name, which every rank then has.
tagStatus ask_dataset(const tagJob& job, std::string& dataset_file) {
  tagStatus status = status_ok();
  if (job.options.dataset) {
    dataset_file = *job.options.dataset;
  } else if (job.rank == 0) {
    status = dialogue_ask_dataset(dialogue_stream(job.options.format), dataset_file);
  }
  status = mpi_agree(job.comm, std::move(status));
  if (status.ok) mpi_broadcast_bytes(job.comm, dataset_file);
  return status;
}

// The class list, read on rank 0 and sent to every rank.
tagStatus share_classes(const tagJob& job, ItemList& classes) {
  std::string bytes;
  tagStatus status = status_ok();
  if (job.rank == 0) {
    status = guarded([&] {
      tagStatus read = read_class_list(job.options.classes_file, classes);
      if (read.ok) bytes = mpi_encode_items(classes);
      return read;
    });
  }
  status = mpi_agree(job.comm, std::move(status));
  if (!status.ok) return status;
  if (job.rank == 0) warn(job, class_list_warnings(classes, job.options.classes_file));
  mpi_broadcast_bytes(job.comm, bytes);
  if (job.rank != 0) {
    status = guarded([&] {
      return mpi_decode_items(bytes, classes) ? status_ok()
                                              : status_error("the class list arrived damaged");
    });
  }
  return mpi_agree(job.comm, std::move(status));
}

// What the ranks together know of the dataset once it is counted.
struct tagDatasetSplit {
  std::uint64_t size = 0;
  tagByteRange range;
  // Line feeds before this rank's range.
  std::uint64_t lines_before = 0;
  // Valid on rank 0 only.
  std::uint64_t transactions = 0;
};

tagStatus split_dataset(const tagJob& job, const std::string& dataset_file, tagMpiFile& file,
                        tagDatasetSplit& split) {
  tagStatus status = mpi_agree(job.comm, mpi_check_dataset(dataset_file, split.size));
  if (!status.ok) return status;
  status = mpi_agree(job.comm, mpi_open_file(job.comm, dataset_file, file));
  if (!status.ok) return status;
  // Every rank checked the file; rank 0's size is the one they all split.
  MPI_Bcast(&split.size, 1, MPI_UINT64_T, 0, job.comm);
  split.range = mpi_byte_range(split.size, job.rank, job.ranks);

  tagRangeCount count;
  status = guarded(
      [&] { return mpi_count_range(mpi_file_reader(file), split.range, split.size, count); });
  status = mpi_agree(job.comm, std::move(status));
  if (!status.ok) return status;
  MPI_Exscan(&count.line_ends, &split.lines_before, 1, MPI_UINT64_T, MPI_SUM, job.comm);
  // MPI leaves rank 0's result of an exclusive scan undefined.
  if (job.rank == 0) split.lines_before = 0;
  const std::uint64_t mine[2] = {count.line_ends, count.open_last_line ? 1u : 0u};
  std::uint64_t totals[2] = {0, 0};
  MPI_Reduce(mine, totals, 2, MPI_UINT64_T, MPI_SUM, 0, job.comm);
  split.transactions = lines::line_count(totals[0], totals[1] != 0);
  return status_ok();
}

// What a rank's run gives to send to rank 0.
struct tagRankRun {
  ARL::tagShareFold fold;
  ARL::tagMeasureFold measures;
  tagRunExtras extras;
};

// Mines this rank's slices: from its first slice to the next rank's first slice, through the
// streaming run on this rank's threads (--threads caps them), looking for near class names
// unless the run is quiet.
tagStatus mine_slices(const tagJob& job, const tagMpiFile& file, const tagDatasetSplit& split,
                      const ItemList& classes, tagRankRun& result) {
  const ReadAt reader = mpi_file_reader(file);
  tagSliceStart start;
  tagStatus status = guarded([&] {
    return mpi_find_first_slice(reader, split.range, split.lines_before, slice_lines(job), start);
  });
  status = mpi_agree(job.comm, std::move(status));
  if (!status.ok) return status;
  const std::uint64_t mine = start.found ? start.offset : kNoSlice;
  std::vector<std::uint64_t> first_slices(static_cast<std::size_t>(job.ranks));
  MPI_Allgather(&mine, 1, MPI_UINT64_T, first_slices.data(), 1, MPI_UINT64_T, job.comm);

  status = guarded([&] {
    if (!start.found) {
      result.fold = ARL::fp_start_fold(classes.size());
      return status_ok();
    }
    const std::uint64_t end = mpi_region_end(first_slices, job.rank, split.size);
    ARL::tagStreamResult mined;
    const ARL::tagStreamOptions stream = miner_stream_options(job.options);
    tagStatus read =
        ARL::fp_stream_mine(mpi_region_reader(reader, start.offset, end), classes, stream, mined);
    result.fold = std::move(mined.fold);
    result.measures = std::move(mined.measures);
    result.extras = {.separators = mined.separators, .near_classes = std::move(mined.near_classes)};
    return read;
  });
  return mpi_agree(job.comm, std::move(status));
}

// Rank 0's end of the run: the counts, the run's warnings, the rules, as lodeminer prints them.
tagStatus print_rules(const tagJob& job, const std::string& dataset_file,
                      const tagDatasetSplit& split, const ItemList& classes,
                      tagGatheredFold& gathered, const ARL::tagMeasureFold& measures) {
  const bool dialogue = !job.options.dataset;
  if (dialogue)
    dialogue_print_counts(dialogue_stream(job.options.format), classes.size(), split.transactions);
  const std::vector<tagFpRule> rules = ARL::fp_fold_rules(gathered.fold, classes);
  if (!job.options.quiet) {
    warn(job, run_warnings(classes, gathered.fold,
                           {.transactions = split.transactions,
                            .separators = gathered.extras.separators,
                            .near_classes = std::move(gathered.extras.near_classes),
                            .filters = job.options.filters,
                            .filters_left_classes_alone =
                                filters_left_classes_alone(job.options.filters, rules, measures)}));
  }
  errno = 0;
  tagOutputTerms terms = miner_output_terms(job.options, dataset_file);
  terms.on_terminal = ::isatty(STDOUT_FILENO) == 1;
  static_cast<void>(write_rules_as(std::cout, job.options.format, terms, rules, measures));
  if (dialogue) dialogue_close(dialogue_stream(job.options.format));
  // A stream that failed earlier makes no further system call, so errno still holds the reason.
  if (!std::cout.flush()) return program_output_failure();
  return status_ok();
}

// Returns, on rank 0, the outcome to report; the other ranks' outcome only says whether the run
// got through.
tagStatus run(const tagJob& job) {
  std::string dataset_file;
  tagStatus status = ask_dataset(job, dataset_file);
  if (!status.ok) return status;
  ItemList classes;
  status = share_classes(job, classes);
  if (!status.ok) return status;

  tagMpiFile file;
  tagDatasetSplit split;
  status = split_dataset(job, dataset_file, file, split);
  if (!status.ok) return status;
  tagRankRun mine;
  status = mine_slices(job, file, split, classes, mine);
  if (!status.ok) return status;

  tagGatheredFold gathered;
  status = mpi_agree(job.comm, guarded([&] {
                       return mpi_gather_folds(job.comm, mine.fold, mine.extras, classes.size(),
                                               gathered);
                     }));
  if (!status.ok) return status;
  ARL::tagMeasureFold all_measures;
  if (miner_needs_measures(job.options)) {
    std::size_t sent = 0;
    status = mpi_agree(job.comm, guarded([&] {
                         return mpi_gather_measures(job.comm, mine.measures, all_measures, sent);
                       }));
    if (!status.ok) return status;
  }
  if (job.rank != 0) return status;
  return guarded(
      [&] { return print_rules(job, dataset_file, split, classes, gathered, all_measures); });
}

// Under mpirun every rank sees the options; rank 0 alone answers them.
bool first_rank_by_environment() {
  for (const char* name : {"OMPI_COMM_WORLD_RANK", "PMIX_RANK", "PMI_RANK"}) {
    const char* value = std::getenv(name);
    if (value != nullptr) return std::string_view(value) == "0";
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  return program_main(kProgram, argc, argv, [&](std::span<const std::string_view> args) {
    // Every rank parses the same command line to the same options; rank 0 alone answers --help,
    // --version and a bad command line, before MPI starts, so they also work without mpirun.
    tagJob job;
    tagStatus parsed = parse_miner_options(args, job.options);
    if (parsed.ok && job.options.dataset == "-") {
      parsed = status_error(
          "the dataset cannot be standard input, which cannot be split into byte "
          "ranges; use lodeminer");
    }
    if (parsed.ok && wants_order_lines(job.options.order)) {
      parsed =
          status_error("order lines (--item-column) are not read by lodeminer-mpi; use lodeminer");
    }
    const bool speaks = first_rank_by_environment();
    if (!parsed.ok) return speaks ? program_usage_error(kProgram, parsed.message) : 0;
    if (job.options.help || job.options.version) {
      if (!speaks) return 0;
      return program_answer(kProgram,
                            job.options.help ? kUsage : "lodeminer-mpi " LODE_VERSION "\n");
    }

    int provided = 0;
    // The streaming run reads the file from its input stage, on whichever of its threads runs
    // it, one read at a time.
    MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided);
    MPI_Comm_rank(job.comm, &job.rank);
    MPI_Comm_size(job.comm, &job.ranks);
    const tagStatus status =
        provided >= MPI_THREAD_SERIALIZED
            ? run(job)
            : status_error("the MPI library cannot take calls from the mining threads");
    if (job.rank == 0 && !status.ok) static_cast<void>(program_fail(kProgram, status.message));
    MPI_Finalize();
    // Only rank 0 ends with the failure: mpirun stops the whole job when any rank returns
    // non-zero, and that must not cut rank 0 short before its message is out.
    return job.rank == 0 && !status.ok ? 1 : 0;
  });
}
