/*
 * Runs a mining call for R, from its arguments to a data frame, and writes rules out as text.
 * mine_call takes the options, chooses the classes, has open_source set up a reader of the data
 * and gives the job to run_interruptible, which works on a second thread. R objects are built by
 * rules_frame only after that thread has ended, since the job may call nothing of R. The job
 * shares the request, the source, the outcome and the stop flag with R's thread, so all of them
 * live in mine_call's frame until it returns.
 */
#include "mine_call.h"

#include <atomic>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/status.h"
#include "interruptible.h"
#include "miner/orderlines/order_groups.h"
#include "miner/output/rule_writers.h"
#include "miner/run/option_table.h"
#include "miner/run/run.h"
#include "r_arguments.h"
#include "r_names.h"
#include "r_results.h"
#include "r_sources.h"

namespace {

// What a run reads, kept in one place for the run's length: the readers refer to its members.
struct tagRSource {
  tagRBaskets baskets;
  tagRFrame frame;
  // A frame whose rows need not be adjacent: gathered on the run's thread before it mines.
  bool gather = false;
  // Empty until gather_r_frame fills it on the run's thread; the reader made in open_source refers
  // to it before that.
  ARL::tagOrderGroups groups;
  ARL::tagOrderStream order_stream;
};

// Takes the first element only; the caller passes a character vector that has at least one.
std::string string_of(SEXP value) { return std::string(r_name_bytes(STRING_ELT(value, 0))); }

// Sets request's source up for data of kind (mine_call says which).
tagStatus open_source(const std::string& kind, SEXP data, tagRSource& source,
                      ARL::tagRunSource& run) {
  // A path is only noted here and left for the run to read; the other kinds get a read_batch
  // reader over source. Any kind but "path" and "baskets" is taken as a data frame.
  if (kind == "path") {
    run.path = string_of(data);
    return status_ok();
  }
  if (kind == "baskets") {
    if (tagStatus read = read_r_baskets(data, source.baskets); !read.ok) return read;
    run.read_batch = r_basket_reader(source.baskets);
    return status_ok();
  }
  read_r_frame(data, source.frame);
  // The fourth element of data chooses the way: TRUE streams the rows as they come, anything else,
  // NA included, gathers them into groups first.
  if (Rf_asLogical(VECTOR_ELT(data, 3)) == TRUE) {
    run.read_batch = r_frame_stream_reader(source.frame, source.order_stream);
  } else {
    source.gather = true;
    run.read_batch = ARL::order_group_reader(source.groups);
  }
  return status_ok();
}

// A class path wins over class names. Without a path, given is set even when class_names is NULL
// or empty, which leaves an empty list of names.
ARL::tagRunClasses class_source(SEXP class_path, SEXP class_names) {
  ARL::tagRunClasses classes;
  if (!Rf_isNull(class_path)) {
    classes.path = string_of(class_path);
    return classes;
  }
  classes.given = true;
  for (R_xlen_t i = 0; i < Rf_xlength(class_names); ++i) {
    classes.names.emplace_back(r_name_bytes(STRING_ELT(class_names, i)));
  }
  return classes;
}

// The records of the rules as the tsv has them, a column each, and the data frame they make.
struct tagFrameColumns {
  // The indexes point into measured.rules, so the records are good only while the outcome is
  // unchanged.
  std::vector<std::pair<std::size_t, std::size_t>> at;  // (rule, item) of each record
  std::vector<std::uint64_t> count, slices, slice_count, class_count, item_count;
};

// Makes the column of one measure, chosen by a pointer to member, with a row for each entry of
// records.at in the same order as the count columns.
Rcpp::NumericVector ratio_column(const ARL::tagMeasuredRules& measured,
                                 const tagFrameColumns& records,
                                 double ARL::tagItemMeasure::*field) {
  Rcpp::NumericVector column(static_cast<R_xlen_t>(records.at.size()));
  for (std::size_t r = 0; r < records.at.size(); ++r) {
    const auto [rule, item] = records.at[r];
    column[static_cast<R_xlen_t>(r)] = measured.rules[rule].items[item].*field;
  }
  return column;
}

// Works in two passes: the first picks the records and collects their counts, the second makes the
// columns from them, so that all have the same length and order. The rules themselves go along as
// an attribute, which class_record does not affect.
Rcpp::List rules_frame(const ARL::tagRunOutcome& outcome, bool class_record) {
  const ARL::tagMeasuredRules& measured = outcome.measured;
  tagFrameColumns records;
  for (std::size_t r = 0; r < measured.rules.size(); ++r) {
    const ARL::tagMeasuredRule& rule = measured.rules[r];
    for (std::size_t i = 0; i < rule.items.size(); ++i) {
      const ARL::tagItemMeasure& m = rule.items[i];
      // Without class_record a class's record of itself is left out. For class "c" with items "c"
      // and "x", only (r, 1) is kept: the index still counts the skipped item, so later lookups
      // find "x".
      if (!class_record && m.item == rule.class_name) continue;
      records.at.emplace_back(r, i);
      records.count.push_back(m.count);
      records.slices.push_back(m.slices);
      // One total for the whole run, repeated on each row so that the column is as long as the
      // others.
      records.slice_count.push_back(measured.slice_count);
      records.class_count.push_back(m.class_count);
      records.item_count.push_back(m.item_count);
    }
  }
  const auto rows = static_cast<R_xlen_t>(records.at.size());
  Rcpp::CharacterVector classes(rows);
  Rcpp::CharacterVector items(rows);
  for (std::size_t r = 0; r < records.at.size(); ++r) {
    const auto [rule, item] = records.at[r];
    SET_STRING_ELT(classes, static_cast<R_xlen_t>(r), r_name(measured.rules[rule].class_name));
    SET_STRING_ELT(items, static_cast<R_xlen_t>(r), r_name(measured.rules[rule].items[item].item));
  }
  using M = ARL::tagItemMeasure;
  Rcpp::List frame = Rcpp::List::create(
      Rcpp::Named("class") = classes, Rcpp::Named("item") = items,
      Rcpp::Named("count") = r_count_column(records.count),
      Rcpp::Named("support") = ratio_column(measured, records, &M::support),
      Rcpp::Named("confidence") = ratio_column(measured, records, &M::confidence),
      Rcpp::Named("lift") = ratio_column(measured, records, &M::lift),
      Rcpp::Named("slices") = r_count_column(records.slices),
      Rcpp::Named("slice_count") = r_count_column(records.slice_count),
      Rcpp::Named("class_count") = r_count_column(records.class_count),
      Rcpp::Named("item_count") = r_count_column(records.item_count),
      Rcpp::Named("class_given_item") = ratio_column(measured, records, &M::class_given_item),
      Rcpp::Named("leverage") = ratio_column(measured, records, &M::leverage),
      Rcpp::Named("conviction") = ratio_column(measured, records, &M::conviction));
  frame.attr("class") = "data.frame";
  // R's compact form of automatic row names: NA and the negated row count, so 3 rows give c(NA,
  // -3).
  frame.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(rows));
  // A list of character vectors named by each rule's item, the shape that rules_text_call reads.
  Rcpp::List rules(static_cast<R_xlen_t>(outcome.rules.size()));
  Rcpp::CharacterVector names(static_cast<R_xlen_t>(outcome.rules.size()));
  for (std::size_t r = 0; r < outcome.rules.size(); ++r) {
    const ARL::tagFpRule& rule = outcome.rules[r];
    Rcpp::CharacterVector rule_items(static_cast<R_xlen_t>(rule.items.size()));
    for (std::size_t i = 0; i < rule.items.size(); ++i) {
      SET_STRING_ELT(rule_items, static_cast<R_xlen_t>(i), r_name(rule.items[i]));
    }
    rules[static_cast<R_xlen_t>(r)] = rule_items;
    SET_STRING_ELT(names, static_cast<R_xlen_t>(r), r_name(rule.item));
  }
  rules.attr("names") = names;
  frame.attr("transactions") = Rcpp::RObject(r_count(outcome.transactions));
  frame.attr("slices") = Rcpp::RObject(r_count(outcome.slices));
  frame.attr("rules") = rules;
  return frame;
}

}  // namespace

SEXP mine_call(SEXP kind_value, SEXP data, SEXP class_path, SEXP class_names, SEXP arguments) {
  const std::string kind = string_of(kind_value);
  ARL::tagMinerOptions options;
  if (tagStatus taken = take_r_arguments(arguments, options); !taken.ok) {
    return r_reply(R_NilValue, {}, taken);
  }
  ARL::tagRunRequest request;
  // Names given as an option take precedence: class_path and class_names are then not looked at.
  request.classes = options.class_names ? ARL::run_class_names(*options.class_names, "class_names")
                                        : class_source(class_path, class_names);
  std::atomic<bool> stop{false};
  request.settings = options.settings;
  // The data frame's columns need the measures whatever is asked of the run first.
  request.settings.measured = true;
  // The run holds the flag's address, and gather_r_frame gets the same flag, so one interrupt
  // stops either step.
  request.settings.stop = &stop;
  tagRSource source;
  ARL::tagRunOutcome outcome;
  tagStatus status;
  bool interrupted = false;
  try {
    if (tagStatus opened = open_source(kind, data, source, request.source); !opened.ok) {
      return r_reply(R_NilValue, {}, opened);
    }
    request.source.order = options.order;
    status = run_interruptible(
        [&] {
          // Gathering comes first, as run_mine reads from the groups it fills. When it gives up,
          // the job ends as stopped and nothing is mined.
          if (source.gather && !gather_r_frame(source.frame, source.groups, stop)) {
            return status_error(StatusKind::stopped, "the run was stopped");
          }
          return ARL::run_mine(request, outcome);
        },
        stop, interrupted);
  } catch (const std::bad_alloc&) {
    status = status_out_of_memory();
  }
  // Looked at before the status, so that an interrupted run ends as an interrupt in R, whatever
  // status the job came back with. The job's thread has ended by now, so unwinding the locals it
  // used is possible.
  if (interrupted) throw Rcpp::internal::InterruptedException();
  if (!status.ok) return r_reply(R_NilValue, outcome.warnings, status, outcome.failed_path);
  try {
    return r_reply(rules_frame(outcome, options.class_record), outcome.warnings, status_ok());
  } catch (const std::invalid_argument& error) {
    return r_reply(R_NilValue, outcome.warnings, status_error(StatusKind::corrupt, error.what()));
  }
}

// Needs a list with names, one character vector to a rule. The names and items are copied into C++
// rules first, and the whole text comes back as a single string.
SEXP rules_text_call(SEXP rules) {
  std::vector<ARL::tagFpRule> taken(static_cast<std::size_t>(Rf_xlength(rules)));
  const SEXP names = Rf_getAttrib(rules, R_NamesSymbol);
  for (std::size_t r = 0; r < taken.size(); ++r) {
    const auto at = static_cast<R_xlen_t>(r);
    taken[r].item = r_name_bytes(STRING_ELT(names, at));
    const SEXP items = VECTOR_ELT(rules, at);
    for (R_xlen_t i = 0; i < Rf_xlength(items); ++i) {
      taken[r].items.emplace_back(r_name_bytes(STRING_ELT(items, i)));
    }
  }
  std::ostringstream out;
  ARL::write_rules_text(out, taken);
  Rcpp::CharacterVector text(1);
  SET_STRING_ELT(text, 0, r_name(out.str()));
  return text;
}
