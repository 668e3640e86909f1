#ifndef LODE_MINER_RUN_RUN_H_
#define LODE_MINER_RUN_RUN_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/status.h"
#include "miner/fold/measure_fold.h"
#include "miner/fold/rule_filters.h"
#include "miner/input/progress.h"
#include "miner/mining/items.h"
#include "miner/mining/mining_params.h"
#include "miner/orderlines/order_columns.h"
#include "miner/orderlines/order_source.h"
#include "miner/pipeline/stream_run.h"
#include "miner/slicing/dataset_readers.h"

namespace ARL {

// The one door of a mining run: a request (where the data comes from, the classes, the settings)
// goes in, an outcome (the rules measured and cut by the filters once, the counts, the warnings)
// comes out. The programs and the bindings only turn their own input into a request and write
// the outcome; none of them puts the stages together by hand.

// Where a run's dataset comes from: exactly one of a reader, or a path.
struct tagRunSource {
  // A dataset's name ("-" for standard input), opened as open_dataset_source does (a regular
  // file, a pipe, FIFO or device; compressed data told by its first bytes): basket lines, or
  // order lines when order.item is set (order_source.h).
  std::string path;
  tagOrderColumns order;
  // Basket lines as blocks of bytes.
  BlockReader read_block;
  // Transactions given already split into items (a data frame's order lines, a host language's
  // lists).
  TransactionReader read_batch;
};

// Where the classes come from: the list file at path, unless names are given.
struct tagRunClasses {
  std::string path = "classes.csv";
  // When set, the classes as they stand (the first the base class), and the name that warnings
  // give the list.
  bool given = false;
  ItemList names;
  std::string list_name = "classes";
  // Whether the first class is the base class, which gets no rule; without one every class
  // gets a rule (the rules of a list that starts with a base class that occurs nowhere).
  bool has_base = true;
  // When the list file at path is missing, what its failure's message says after the system's
  // reason: how else the classes may be given, for a path the user did not choose
  // (default_class_list_hint); empty says nothing.
  std::string missing_hint;
};

// Returns the classes names, every one of which gets a rule (no base class), called list_name in
// warnings.
tagRunClasses run_class_names(ItemList names, std::string list_name);

// How a run mines, what it measures and cuts, and what it tells on the way.
struct tagRunSettings {
  // The slice size and the support ratio.
  tagMiningParams mining;
  // The byte between the items of a line, and between the fields of order lines.
  char delimiter = ',';
  // The most threads to mine with; 0 for the default (common_thread_count).
  std::size_t threads = 0;
  // The bounds and the cut that each rule's items must pass.
  tagRuleFilters filters;
  // Count the measures of every item of the rules (outcome.measured), as the measured formats
  // need; the run counts them anyway when the filters may drop an item.
  bool measured = false;
  // No warnings, and no look for items that nearly match a class name or at the data's first
  // lines.
  bool quiet = false;
  // How the warnings name the option that reads order lines, for a basket file that looks like
  // order lines with a header: the command line's "--item-column", a binding's keyword.
  std::string item_option = "--item-column";
  // Draw the progress line on standard error while the data is read, when it is a terminal.
  bool progress = false;
  // How long a read lasts before the progress line shows; tests pass 0.
  std::chrono::milliseconds progress_delay = kProgressDelay;
  // Order lines are cut into pieces of this many bytes; tests pass a few.
  std::size_t order_piece_bytes = kOrderPieceBytes;
  // When set, the run reads no more once it is true and ends with a failure of kind stopped;
  // slices already in flight are mined and folded first. Its own waits end with it within
  // kStopCheckPeriod (common/waiting_read.h): for a FIFO's writer, for the bytes of a silent or
  // trickling pipe, FIFO, socket or terminal, of the dataset or the class list, and between the
  // reads of a slow file. A reader given in the source (read_block, read_batch) is not cut short:
  // the run stops after it returns.
  const std::atomic<bool>* stop = nullptr;
};

// What a run is asked to do.
struct tagRunRequest {
  tagRunSource source;
  tagRunClasses classes;
  tagRunSettings settings;
  // When set, each warning of the class list is handed to it before the mining starts, on the
  // calling thread, so that a long run says it first; the outcome keeps them all the same.
  std::function<void(const std::string& warning)> on_class_list_warning;
};

// What a finished run gives.
struct tagRunOutcome {
  ItemList classes;
  std::uint64_t transactions = 0;
  std::uint64_t slices = 0;
  // One rule per class after the first that occurs, in class-list order, each rule's items cut
  // by the filters: the rules that the rule lines show.
  std::vector<tagFpRule> rules;
  // When the run measured (settings.measured, or filters that may drop an item): the same rules
  // with the measures of their items over the whole dataset.
  bool has_measures = false;
  tagMeasuredRules measured;
  // The warnings, in the order they arose: about the class list, then about the run (none with
  // settings.quiet), each a line's text for after "<program>: warning: ".
  std::vector<std::string> warnings;
  // How many of the warnings, at their front, are the class list's.
  std::size_t class_list_warnings = 0;
  // The file whose opening or reading failed the run (the class list's or the dataset's path),
  // empty when the failure was none of a file's.
  std::string failed_path;
};

// Runs request: reads the classes, mines the dataset on every core in slices (fp_stream_mine and
// its kin), folds, measures and cuts the rules, and says the warnings. Returns the failure that
// ended it (a class list or dataset that cannot be read, corrupt data, memory for --slice all,
// the stop flag); outcome then holds the warnings so far and failed_path. Allocation failures
// propagate as std::bad_alloc. The outcome's bytes are the same on any number of threads.
// REQUIRES: 0 < settings.mining.support_ratio <= 1, the filters in their ranges
// (fp_filter_rules).
[[nodiscard]] tagStatus run_mine(const tagRunRequest& request, tagRunOutcome& outcome);

// What a run's slices give before the rules are made of them: the result of the streaming run,
// or of several runs over consecutive parts of the dataset merged in order.
using tagRunShares = tagStreamResult;

// Whether a run with settings counts the measures of the rules.
bool run_needs_measures(const tagRunSettings& settings);

// Mines the slices of source against classes with settings, as run_mine does, without making the
// rules: for a part of a dataset whose shares are merged with others' before finish_run. Fails
// as run_mine does; a path fails with the dataset's read errors.
[[nodiscard]] tagStatus run_mine_shares(const tagRunSource& source, const ItemList& classes,
                                        const tagRunSettings& settings, tagRunShares& shares);

// Makes the outcome of shares mined against classes with settings: the rules folded, measured
// and cut once, and the run's warnings (after any already in outcome). outcome.classes,
// transactions and slices are set from them.
// REQUIRES: shares were mined against classes, with measures when run_needs_measures(settings).
void finish_run(const ItemList& classes, tagRunShares shares, const tagRunSettings& settings,
                tagRunOutcome& outcome, bool has_base = true);

// Reads the classes that classes names into names: the list file's (read_class_list), or the
// names given. warnings gets the class list's warnings (a list without a class, one that holds
// only its base class, classes listed more than once), none when quiet. Fails with the list
// file's read error, followed by " " and classes.missing_hint when the file is missing (no file
// at its path) and the run is not quiet, or status_stopped() once stop (when given) is true while
// it waits for the list's writer or bytes.
[[nodiscard]] tagStatus read_run_classes(const tagRunClasses& classes, bool quiet, ItemList& names,
                                         std::vector<std::string>& warnings,
                                         const std::atomic<bool>* stop = nullptr);

}  // namespace ARL

#endif  // LODE_MINER_RUN_RUN_H_
