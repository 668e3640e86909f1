// lodeminer-mpi: lodeminer's dialogue and rules, with the dataset mined by every rank of an MPI
// job. Rank 0 talks to the user; every rank mines the slices that start in its byte range.

#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/core_count.h"
#include "common/program.h"
#include "common/status.h"
#include "miner/cli/dialogue.h"
#include "miner/cli/options.h"
#include "miner/mpi/dataset_check.h"
#include "miner/mpi/exchange.h"
#include "miner/mpi/launcher.h"
#include "miner/mpi/launcher_guard.h"
#include "miner/mpi/launcher_output.h"
#include "miner/mpi/mpi_file.h"
#include "miner/mpi/mpi_start.h"
#include "miner/mpi/peers.h"
#include "miner/mpi/plain_file.h"
#include "miner/mpi/rank_range.h"
#include "miner/mpi/share_codec.h"
#include "miner/mpi/step_deadline.h"
#include "miner/orderlines/header_look.h"
#include "miner/run/run.h"
#include "miner/slicing/line_format.h"

namespace ARL {

namespace {

constexpr std::string_view kProgram = "lodeminer-mpi";

constexpr std::string_view kUsageHead =
    "Usage: mpirun [-n N] lodeminer-mpi [options] [dataset]\n"
    "\n"
    "lodeminer on many machines: the same rules, the same output. Without a dataset on the\n"
    "command line, rank 0 runs lodeminer's dialogue: it asks on standard input for the name of\n"
    "a dataset file, prints the counts and one rule per class after the first:\n"
    "class => [ items ], then waits for Enter. With one, it prints the rules only. Every rank\n"
    "reads its share of the dataset, which must be a regular, uncompressed file under the same\n"
    "name on every node; rank 0 reads the class list and sends it to the others.\n"
    "\n"
    "Options (as lodeminer's; rank 0 alone prints the warnings, once):\n";

constexpr std::string_view kUsageTail =
    "\n"
    "Answers can be piped:  printf 'data.csv\\n\\n' | mpirun -n 4 lodeminer-mpi\n"
    "\n"
    "Exit status: 0 when the rules were printed; 1 when a file cannot be read or split, no\n"
    "file name was given, the rules cannot be written, a rank did not answer within the\n"
    "timeout, or memory ran out (one line on standard error says which); 2 for a bad\n"
    "command line.\n";

// The --help text: lodeminer's options that the ranks take, then the job's own, from the option
// table.
std::string usage() {
  return std::string(kUsageHead) + ARL::option_help(ARL::OptionGroup::general, ARL::kForMpi) +
         "\nOptions of lodeminer-mpi:\n" + ARL::option_help(ARL::OptionGroup::mpi, ARL::kForMpi) +
         std::string(kUsageTail);
}

struct tagJob {
  tagPeers peers;
  ARL::tagMinerOptions options;
  // The run's settings as lodeminer's would be for the same options.
  ARL::tagRunSettings settings;
};

// The slice size that find_first_slice counts in: a whole-dataset "slice" starts at line 0 only.
std::uint64_t slice_lines(const tagJob& job) {
  const std::size_t size = job.settings.mining.slice_size;
  return size == ARL::kWholeDataset ? UINT64_MAX : size;
}

// Runs a step of this rank alone; memory running out is a failure like any other, to be agreed
// on with the other ranks instead of ending this one.
template <typename Fn>
tagStatus guarded(Fn&& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return status_out_of_memory();
  }
}

// The outcome a rank ends with after a failure that every rank has seen: rank 0's is the message
// to print, the others' only says that the run did not get through.
tagStatus seen_failure(const tagJob& job, tagStatus first) {
  return job.peers.rank == 0 ? std::move(first) : status_error(StatusKind::peer, {});
}

// What rank 0 tells every rank before the ranks read the dataset.
struct tagJobStart {
  std::string dataset_file;
  ItemList classes;
  std::uint64_t size = 0;
};

// Rank 0's part of the first step: the dialogue up to the file name, the class list and its
// warnings, and the dataset's check, which gives the size that every rank splits.
tagStatus prepare_start(const tagJob& job, tagJobStart& start) {
  tagStatus status = status_ok();
  if (job.options.dataset) {
    start.dataset_file = *job.options.dataset;
  } else {
    status = dialogue_ask_dataset(dialogue_stream(job.options.format), start.dataset_file);
  }
  if (!status.ok) return status;
  std::vector<std::string> warnings;
  ARL::tagRunClasses list;
  list.path = job.options.classes_file;
  if (!job.options.classes_given) list.missing_hint = ARL::default_class_list_hint(ARL::kForMpi);
  status = guarded(
      [&] { return ARL::read_run_classes(list, job.settings.quiet, start.classes, warnings); });
  if (!status.ok) return status;
  for (const std::string& warning : warnings) program_warn(kProgram, warning);
  return mpi_check_dataset(start.dataset_file, start.size);
}

// Step 1: rank 0 sends the file name, the class list and the dataset's size, or its failure,
// which every rank then has seen and ends on (the returned failure). A failure of this rank alone
// (a class list that arrived damaged) comes back in mine, for the next step to carry.
tagStatus share_start(tagJob& job, tagJobStart& start, tagStatus& mine) {
  std::string message;
  mine = status_ok();
  if (job.peers.rank == 0) {
    // The dialogue may wait for a person as long as the answer takes; the others hear from
    // rank 0 meanwhile.
    if (!job.options.dataset) mpi_wait_for_hosts(job.peers);
    mpi_keep_alive_during(job.peers, [&] { mine = prepare_start(job, start); });
    if (mine.ok) {
      mine = guarded([&] {
        message = mpi_encode_outcome(mine, {start.dataset_file, mpi_encode_items(start.classes),
                                            std::to_string(start.size)});
        return status_ok();
      });
    }
    if (!mine.ok) message = mpi_encode_outcome(mine);
  }
  message = mpi_send_from_first(job.peers, std::move(message));
  if (job.peers.rank == 0) return mine;
  ItemList fields;
  tagStatus first;
  mpi_decode_outcome(message, "start of the run", 0, first, fields);
  if (!first.ok) return status_error(StatusKind::peer, {});
  mine = guarded([&] {
    if (fields.size() != 3 || !mpi_decode_items(fields[1], start.classes)) {
      return status_error(StatusKind::peer, "the class list arrived damaged");
    }
    start.dataset_file = std::move(fields[0]);
    start.size = std::stoull(fields[2]);
    return status_ok();
  });
  return status_ok();
}

// What the ranks together know of the dataset once it is counted.
struct tagDatasetSplit {
  std::uint64_t size = 0;
  tagByteRange range;
  // The line feeds before every rank's range, and the file's total last.
  std::vector<std::uint64_t> line_ends_before;
  std::uint64_t transactions = 0;
};

// Step 2: every rank checks and opens the dataset on its own, counts the line feeds of its range
// and sends the count, or its failure (mine, or one of these), to every rank; each then knows
// where every rank's lines start, and all of them have seen any failure.
tagStatus split_dataset(tagJob& job, tagStatus mine, const tagJobStart& start, tagMpiFile& file,
                        tagDatasetSplit& split) {
  const int rank = job.peers.rank;
  split.size = start.size;
  split.range = mpi_byte_range(split.size, rank, job.peers.ranks);
  tagRangeCount count;
  if (mine.ok && rank != 0) {
    std::uint64_t size = 0;
    mine = mpi_check_dataset(start.dataset_file, size);
  }
  if (mine.ok) mine = mpi_open_file(MPI_COMM_SELF, start.dataset_file, file);
  if (mine.ok) {
    // The count is a pass over the rank's whole range before any mining can start, so the
    // rank's threads share it, reading through the system (MPI takes one thread at a time)
    // while this thread keeps the others told that the rank is alive. Where the file cannot be
    // opened so, one thread counts through MPI-IO.
    tagPlainFile plain;
    if (mpi_open_plain_file(start.dataset_file, plain).ok) {
      mpi_keep_alive_during(job.peers, [&] {
        mine = guarded([&] {
          return mpi_count_range(
              mpi_plain_file_reader(plain), split.range, split.size, count,
              std::min(choose_thread_count(job.settings.threads), count_cores()));
        });
      });
    } else {
      mine = guarded([&] {
        return mpi_count_range(mpi_alive_reader(mpi_file_reader(file), job.peers), split.range,
                               split.size, count);
      });
    }
  }
  const std::vector<std::string> counts = mpi_send_to_all(
      job.peers, mpi_encode_outcome(mine, {std::to_string(count.line_ends),
                                           std::to_string(count.open_last_line ? 1 : 0)}));
  std::vector<ItemList> fields;
  tagStatus first = mpi_decode_outcomes(counts, "line counts", fields);
  if (!first.ok) return seen_failure(job, std::move(first));
  std::uint64_t total = 0;
  bool open_last_line = false;
  split.line_ends_before.clear();
  for (const ItemList& rank_count : fields) {
    split.line_ends_before.push_back(total);
    if (rank_count.size() != 2) {
      return seen_failure(job, status_error(StatusKind::peer, "the line counts arrived damaged"));
    }
    total += std::stoull(rank_count[0]);
    open_last_line = open_last_line || rank_count[1] == "1";
  }
  split.line_ends_before.push_back(total);
  split.transactions = lines::line_count(total, open_last_line);
  return status_ok();
}

// What a rank's run gives to send to rank 0.
struct tagRankRun {
  ARL::tagShareFold fold;
  ARL::tagMeasureFold measures;
  tagRunExtras extras;
  // On rank 0 unless the run is quiet: the file's first bytes, which its warnings look at as
  // lodeminer's do (kHeaderLookBytes of them, or the whole file when it is shorter). Rank 0 keeps
  // them; they do not travel.
  std::string head;
};

// Reads the first bytes of the file of size bytes into head: kHeaderLookBytes, or all of a
// shorter file.
tagStatus read_head(const ReadAt& reader, std::uint64_t size, std::string& head) {
  head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, ARL::kHeaderLookBytes)));
  std::size_t got = 0;
  tagStatus status = reader(0, head, got);
  head.resize(got);
  return status;
}

// Mines this rank's slices: from its first slice to the next rank's first slice, through the
// streaming run on this rank's threads (--threads caps them), looking for near class names
// unless the run is quiet; rank 0 reads the file's head then too.
tagStatus mine_slices(tagJob& job, const tagMpiFile& file, const tagDatasetSplit& split,
                      const ItemList& classes, tagRankRun& result) {
  const ReadAt reader = mpi_alive_reader(mpi_file_reader(file), job.peers);
  const int rank = job.peers.rank;
  return guarded([&] {
    result.fold = ARL::fp_start_fold(classes.size());
    if (rank == 0 && !job.settings.quiet) {
      if (tagStatus read = read_head(reader, split.size, result.head); !read.ok) return read;
    }
    tagSliceStart start;
    tagStatus status = mpi_find_first_slice(reader, split.range,
                                            split.line_ends_before[static_cast<std::size_t>(rank)],
                                            slice_lines(job), start);
    if (!status.ok || !start.found) return status;
    std::uint64_t end = 0;
    status = mpi_find_region_end(reader, split.size, split.line_ends_before, rank, slice_lines(job),
                                 end);
    if (!status.ok) return status;
    ARL::tagRunSource source;
    source.read_block = mpi_region_reader(reader, start.offset, end);
    ARL::tagRunShares mined;
    status = ARL::run_mine_shares(source, classes, job.settings, mined);
    result.fold = std::move(mined.fold);
    result.measures = std::move(mined.measures);
    result.extras = {.separators = mined.separators, .near_classes = std::move(mined.near_classes)};
    return status;
  });
}

// This rank's message of step 3: its outcome, and when it is ok its shares with their extras and
// its measure counts, together.
std::string share_message(const tagJob& job, const tagStatus& status, const tagRankRun& run) {
  std::string message;
  const tagStatus encoded = guarded([&] {
    if (!status.ok) {
      message = mpi_encode_outcome(status);
      return status_ok();
    }
    message = mpi_encode_outcome(
        status, {mpi_encode_rank_share(run.fold, run.extras),
                 ARL::run_needs_measures(job.settings) ? mpi_encode_measures(run.measures) : ""});
    if (message.size() > kMaxMessage) {
      return status_error(StatusKind::refused,
                          "the class shares are too large to gather on one rank");
    }
    return status_ok();
  });
  return encoded.ok ? message : mpi_encode_outcome(encoded);
}

// Rank 0's end of the run: the rules made of the gathered shares and measures, then the counts,
// the run's warnings and the rules, as lodeminer prints them.
tagStatus print_rules(const tagJob& job, const tagJobStart& start, const tagDatasetSplit& split,
                      tagGatheredFold& gathered, ARL::tagMeasureFold measures, std::string head) {
  ARL::tagRunShares shares;
  shares.transaction_count = split.transactions;
  shares.slice_count = measures.slice_count;
  shares.fold = std::move(gathered.fold);
  shares.measures = std::move(measures);
  shares.separators = gathered.extras.separators;
  shares.near_classes = std::move(gathered.extras.near_classes);
  shares.head = std::move(head);
  ARL::tagRunOutcome outcome;
  ARL::finish_run(start.classes, std::move(shares), job.settings, outcome);
  return miner_write_outcome(kProgram, job.options, start.dataset_file, outcome);
}

// Rank 0's part of step 3: every rank's outcome, then the rules from their shares and measures,
// with the warnings that its head of the file gives.
tagStatus fold_and_print(const tagJob& job, const std::vector<std::string>& messages,
                         const tagJobStart& start, const tagDatasetSplit& split, std::string head) {
  std::vector<ItemList> fields;
  tagStatus status = mpi_decode_outcomes(messages, "class shares", fields);
  if (!status.ok) return status;
  return guarded([&] {
    std::vector<std::string_view> shares;
    std::vector<std::string_view> measures;
    for (const ItemList& rank_fields : fields) {
      if (rank_fields.size() != 2)
        return status_error(StatusKind::peer, "the class shares arrived damaged");
      shares.emplace_back(rank_fields[0]);
      measures.emplace_back(rank_fields[1]);
    }
    tagGatheredFold gathered;
    tagStatus merged = mpi_merge_shares(shares, start.classes.size(), gathered);
    ARL::tagMeasureFold all_measures;
    if (merged.ok && ARL::run_needs_measures(job.settings)) {
      merged = mpi_merge_measures(measures, all_measures);
    }
    if (!merged.ok) return merged;
    return print_rules(job, start, split, gathered, std::move(all_measures), std::move(head));
  });
}

// Returns, on rank 0, the outcome to report; the other ranks' outcome only says whether the run
// got through. The run is five message steps: rank 0's start to every rank, every rank's line
// count to every rank, every rank's shares and measures to rank 0, rank 0's word that the run is
// over, after which every rank may end, and every rank's word to rank 0 that it ends MPI now.
// Rank 0 ends MPI only when every rank is at its end, so that a rank lost after the rules is
// named, and rank 0 does not wait in MPI's end for it (mpirun, ending a job whose rank 0 waits
// there for a stopped rank, crashes now and then).
tagStatus run(tagJob& job) {
  tagJobStart start;
  tagStatus mine;
  if (tagStatus seen = share_start(job, start, mine); !seen.ok) return seen;

  tagMpiFile file;
  tagDatasetSplit split;
  if (tagStatus seen = split_dataset(job, std::move(mine), start, file, split); !seen.ok) {
    return seen;
  }

  tagRankRun run;
  mine = mine_slices(job, file, split, start.classes, run);
  const std::vector<std::string> messages =
      mpi_send_to_first(job.peers, share_message(job, mine, run));
  tagStatus status = status_ok();
  if (job.peers.rank == 0) {
    // The dialogue waits for Enter after the rules.
    mpi_keep_alive_during(job.peers, [&] {
      status = fold_and_print(job, messages, start, split, std::move(run.head));
    });
  }
  static_cast<void>(mpi_send_from_first(job.peers, {}));
  static_cast<void>(mpi_send_to_first(job.peers, {}));
  return status;
}

// This process's rank as the launcher set it in the environment before MPI starts; 0 without a
// launcher. Under mpirun every rank sees the options; rank 0 alone answers them.
int rank_by_environment() {
  for (const char* name : {"OMPI_COMM_WORLD_RANK", "PMIX_RANK", "PMI_RANK"}) {
    const char* value = std::getenv(name);
    if (value == nullptr) continue;
    char* end = nullptr;
    const long rank = std::strtol(value, &end, 10);
    // A value that is no rank number is taken as some other rank's, so that it answers nothing.
    return end != value && *end == '\0' && rank >= 0 && rank <= INT_MAX ? static_cast<int>(rank)
                                                                        : INT_MAX;
  }
  return 0;
}

// MPI's start, with the job's deadline for it: a rank whose start has not finished by then (a
// rank or a daemon that is stopped, hung or cut off keeps every rank waiting in it) ends the job,
// rank 0 first, and rank 0 alone says so: no rank can tell which one kept the others waiting.
// Returns the thread support that MPI provides.
int start_mpi(int& argc, char**& argv, const tagJob& job, int rank, double deadline) {
  int provided = 0;
  // The streaming run reads the file from its input stage, on whichever of its threads runs
  // it, one read at a time.
  mpi_run_with_deadline(
      mpi_rank_deadline(deadline, rank),
      [&] { MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided); },
      [&] {
        if (rank == 0) {
          static_cast<void>(
              program_fail(kProgram, "MPI did not start within " + mpi_seconds_text(deadline) +
                                         " s: a rank or an Open MPI daemon did not answer"));
        }
        mpi_end_job_by_launcher(job.peers.launcher, 1);
      });
  return provided;
}

// MPI's end, with the job's deadline for it. A rank whose end has not finished by then ends the
// job without it; rank 0 says so when the rules are out, since the job then ends with status 1
// all the same (mpirun counts a rank that did not end MPI as failed).
void end_mpi(const tagJob& job, bool failed, double deadline) {
  mpi_run_with_deadline(
      mpi_rank_deadline(deadline, job.peers.rank), [] { MPI_Finalize(); },
      [&] {
        if (job.peers.rank == 0 && !failed) {
          static_cast<void>(
              program_fail(kProgram, "the rules are complete, but MPI did not end within " +
                                         mpi_seconds_text(deadline) +
                                         " s: a rank or an Open MPI daemon did not answer"));
        }
        mpi_end_job_by_launcher(job.peers.launcher, 1);
      });
}

}  // namespace

}  // namespace ARL

int main(int argc, char** argv) {
  return program_main(ARL::kProgram, argc, argv, [&](std::span<const std::string_view> args) {
    // Every rank parses the same command line to the same options; rank 0 alone answers --help,
    // --version and a bad command line, before MPI starts, so they also work without mpirun.
    const int rank = ARL::rank_by_environment();
    const bool speaks = rank == 0;
    // Rank 0 writes mpirun's own standard output where it can, so that a failed write of the
    // rules shows in the exit status.
    if (speaks) ARL::mpi_take_launcher_output();
    ARL::tagJob job;
    tagStatus parsed = ARL::parse_miner_options(args, ARL::kForMpi, job.options);
    const bool answers = job.options.help || job.options.version;
    if (parsed.ok && job.options.dataset == "-") {
      parsed = status_error(StatusKind::refused,
                            "the dataset cannot be standard input, which cannot be split into byte "
                            "ranges; use lodeminer");
    }
    if (parsed.ok && !job.options.order.item.empty()) {
      parsed =
          status_error(StatusKind::refused,
                       "order lines (--item-column) are not read by lodeminer-mpi; use lodeminer");
    }
    if (!parsed.ok) return speaks ? program_usage_error(ARL::kProgram, parsed.message) : 0;
    if (answers) {
      if (!speaks) return 0;
      return program_answer(ARL::kProgram,
                            job.options.help ? ARL::usage() : "lodeminer-mpi " LODE_VERSION "\n");
    }
    job.settings = ARL::miner_request(job.options, {}).settings;
    // Order lines are lodeminer's to read.
    job.settings.item_option = "lodeminer's --item-column";

    ARL::mpi_prefer_cheap_start();
    const double deadline = ARL::mpi_step_deadline(job.options.timeout);
    // Rank 0 alone ends the job through mpirun, when mpirun is its parent.
    if (speaks) {
      job.peers.launcher = ARL::mpi_start_launcher_guard(ARL::mpi_open_launcher(), deadline);
    }
    const int provided = ARL::start_mpi(argc, argv, job, rank, deadline);
    job.peers.program = ARL::kProgram;
    job.peers.timeout = job.options.timeout;
    ARL::mpi_start_peers(job.peers);
    const tagStatus status =
        provided >= MPI_THREAD_SERIALIZED
            ? ARL::run(job)
            : status_error(StatusKind::refused,
                           "the MPI library cannot take calls from the mining threads");
    const bool failed = job.peers.rank == 0 && !status.ok;
    if (failed) static_cast<void>(program_fail(ARL::kProgram, status.message));
    ARL::end_mpi(job, failed, deadline);
    // Only rank 0 ends with the failure: mpirun stops the whole job when any rank returns
    // non-zero, and that must not cut rank 0 short before its message is out.
    return failed ? 1 : 0;
  });
}
