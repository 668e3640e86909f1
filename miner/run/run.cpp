/*
 * Carries a mining request through its stages: the classes are read, the dataset is mined slice by
 * slice into shares, and the shares become rules, measures and warnings. run_mine chains
 * read_run_classes, run_mine_shares and finish_run and returns at the first failure, while a
 * caller that merges the shares of several parts calls the last two itself. Mining and finishing
 * each ask run_needs_measures what the settings require, so both must get the same settings, or
 * finish_run would read measures that were not counted. Nothing is kept here between calls: the
 * state travels in the shares and the outcome.
 */
#include "miner/run/run.h"

#include <algorithm>
#include <utility>

#include "common/core_count.h"
#include "common/input_file.h"
#include "miner/fold/share_fold.h"
#include "miner/input/class_list.h"
#include "miner/orderlines/header_look.h"
#include "miner/run/run_warnings.h"

namespace ARL {

namespace {

// The streaming run's options for settings.
tagStreamOptions stream_options(const tagRunSettings& settings) {
  tagStreamOptions stream;
  stream.mining = settings.mining;
  stream.threads = settings.threads;
  stream.delimiter = settings.delimiter;
  stream.measures = run_needs_measures(settings);
  // finish_run uses the near names and the head for warnings alone and returns before them when
  // quiet, so a quiet run gathers neither.
  stream.near_classes = !settings.quiet;
  stream.head_bytes = settings.quiet ? 0 : kHeaderLookBytes;
  stream.show_progress = settings.progress && !settings.quiet && progress_wanted();
  stream.progress_delay = settings.progress_delay;
  stream.stop = settings.stop;
  return stream;
}

// The rules of measured, with their items in the same order.
std::vector<tagFpRule> rules_of(const tagMeasuredRules& measured) {
  // Drops the measures and keeps the names, so that a rule cut by the filters has the same plain
  // form as one straight from the fold.
  std::vector<tagFpRule> rules;
  rules.reserve(measured.rules.size());
  for (const tagMeasuredRule& rule : measured.rules) {
    tagFpRule& out = rules.emplace_back();
    out.item = rule.class_name;
    out.items.reserve(rule.items.size());
    for (const tagItemMeasure& m : rule.items) out.items.push_back(m.item);
  }
  return rules;
}

// The threads that read order lines for a run asked for requested threads (0: the default): no
// more than the cores, as each parses pieces all the time it runs.
std::size_t order_threads(std::size_t requested) {
  // If choose_thread_count gives 16 on 8 cores, 8 threads read; if it gives 2, 2 do.
  return std::min(choose_thread_count(requested), count_cores());
}

// Mines the order lines at source.path: the rows are read and gathered by an order-line source,
// whose transactions the streaming run mines.
tagStatus mine_order_lines(const tagRunSource& source, const ItemList& classes,
                           const tagRunSettings& settings, const tagStreamOptions& stream,
                           tagRunShares& shares) {
  // The delimiter in the settings replaces the one in source.order, on a copy because source is
  // const.
  tagOrderColumns columns = source.order;
  columns.delimiter = settings.delimiter;
  const tagOrderSourceOptions options{
      .threads = order_threads(settings.threads),
      .slice_size = settings.mining.slice_size,
      .show_progress = stream.show_progress,
      .progress_delay = settings.progress_delay,
      .piece_bytes = settings.order_piece_bytes,
      .stop = settings.stop,
  };
  // Must outlive the mining call below, which pulls its transactions through order.read.
  tagOrderSource order;
  if (tagStatus opened = open_order_source(source.path, columns, options, order); !opened.ok) {
    return opened;
  }
  // The order source draws the progress line while it reads; the run does not draw another.
  tagStreamOptions run = stream;
  run.show_progress = false;
  return fp_stream_mine_transactions(order.read, classes, run, shares);
}

}  // namespace

tagRunClasses run_class_names(ItemList names, std::string list_name) {
  tagRunClasses classes;
  classes.given = true;
  classes.names = std::move(names);
  classes.list_name = std::move(list_name);
  classes.has_base = false;
  return classes;
}

bool run_needs_measures(const tagRunSettings& settings) {
  // The filters judge items by their measures, so a filter that may drop an item forces the
  // counting even when the caller wants plain rules.
  return settings.measured || fp_filters_drop(settings.filters);
}

tagStatus read_run_classes(const tagRunClasses& classes, bool quiet, ItemList& names,
                           std::vector<std::string>& warnings, const std::atomic<bool>* stop) {
  if (classes.given) {
    names = classes.names;
  } else if (tagStatus read = read_class_list(classes.path, names, stop); !read.ok) {
    // The path is looked up last, after a read has already failed and only when there is a hint to
    // add.
    if (!quiet && !classes.missing_hint.empty() && path_is_missing(classes.path)) {
      read.message += " " + classes.missing_hint;
    }
    return read;
  }
  if (!quiet) {
    for (std::string& warning : class_list_warnings(
             names, classes.given ? classes.list_name : classes.path, classes.has_base)) {
      warnings.push_back(std::move(warning));
    }
  }
  return status_ok();
}

tagStatus run_mine_shares(const tagRunSource& source, const ItemList& classes,
                          const tagRunSettings& settings, tagRunShares& shares) {
  const tagStreamOptions stream = stream_options(settings);
  // The order of these tests decides when several inputs are set: read_batch wins over read_block,
  // and either makes the path and the order columns irrelevant. A path is read as order lines only
  // if order.item is set, otherwise as basket lines.
  if (source.read_batch)
    return fp_stream_mine_transactions(source.read_batch, classes, stream, shares);
  if (source.read_block) return fp_stream_mine(source.read_block, classes, stream, shares);
  if (!source.order.item.empty()) {
    return mine_order_lines(source, classes, settings, stream, shares);
  }
  return fp_stream_mine_file(source.path, classes, stream, shares);
}

void finish_run(const ItemList& classes, tagRunShares shares, const tagRunSettings& settings,
                tagRunOutcome& outcome, bool has_base) {
  outcome.classes = classes;
  outcome.transactions = shares.transaction_count;
  outcome.slices = shares.slice_count;
  // Folding comes first because the measures are looked up for the folded rules, before any item
  // is cut.
  outcome.rules = fp_fold_rules(shares.fold, classes, has_base);
  outcome.has_measures = run_needs_measures(settings);
  if (outcome.has_measures) {
    outcome.measured =
        fp_filter_rules(fp_measure_rules(shares.measures, outcome.rules), settings.filters);
    // Keeps both lists in step: if a rule has items a, b, c and the filters drop b, measured holds
    // a, c and the plain rule is rebuilt as a, c. Without a dropping filter the folded rules
    // already match.
    if (fp_filters_drop(settings.filters)) outcome.rules = rules_of(outcome.measured);
  }
  if (settings.quiet) return;
  // Looks at the rules after the cut, so it has to follow the replacement above.
  const bool left_alone = filters_left_classes_alone(settings.filters, outcome.rules);
  // A head shorter than the look's bytes is all the data there is.
  std::vector<std::string> header =
      look_for_order_header(shares.head, shares.head.size() < kHeaderLookBytes, settings.delimiter);
  for (std::string& warning : run_warnings(classes, shares.fold,
                                           {.transactions = shares.transaction_count,
                                           .separators = shares.separators,
                                           .near_classes = std::move(shares.near_classes),
                                           .header_columns = std::move(header),
                                           .item_option = settings.item_option,
                                           .filters = settings.filters,
                                           .filters_left_classes_alone = left_alone,
                                           .has_base = has_base})) {
    outcome.warnings.push_back(std::move(warning));
  }
}

tagStatus run_mine(const tagRunRequest& request, tagRunOutcome& outcome) {
  // finish_run appends to the warnings, so an outcome used before would otherwise carry old ones
  // over.
  outcome = tagRunOutcome{};
  const tagRunSettings& settings = request.settings;
  ItemList classes;
  if (tagStatus read = read_run_classes(request.classes, settings.quiet, classes, outcome.warnings,
                                        settings.stop);
      !read.ok) {
    // Names given inline cannot fail to read, so a failure here comes from the list file.
    outcome.failed_path = request.classes.path;
    return read;
  }
  // Taken before finish_run adds the run's own warnings, while the vector holds only the class
  // list's.
  outcome.class_list_warnings = outcome.warnings.size();
  if (request.on_class_list_warning) {
    for (const std::string& warning : outcome.warnings) request.on_class_list_warning(warning);
  }
  tagRunShares shares;
  if (tagStatus mined = run_mine_shares(request.source, classes, settings, shares); !mined.ok) {
    // A reader has no file to blame, so failed_path stays empty for it.
    if (!request.source.read_block && !request.source.read_batch) {
      outcome.failed_path = request.source.path;
    }
    return mined;
  }
  finish_run(classes, std::move(shares), settings, outcome, request.classes.has_base);
  return status_ok();
}

}  // namespace ARL
