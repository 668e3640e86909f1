#ifndef LODE_MINER_OUTPUT_OUTPUT_FORMAT_H_
#define LODE_MINER_OUTPUT_OUTPUT_FORMAT_H_

#include <optional>
#include <string>

#include "miner/fold/rule_filters.h"
#include "miner/mining/items.h"
#include "miner/mining/mining_params.h"

namespace ARL {

// How the rules are written: the rule lines, or one record per item of each rule with its
// measures (tab-separated values, JSON Lines), or a heatmap picture (SVG), or a report to open in
// a browser that holds the heatmap and every record (HTML).
enum class OutputFormat { text, tsv, jsonl, svg, html };

// What the output applies to the rules and tells of the run that mined them.
struct tagOutputTerms {
  // The dataset's name as given ("-" for standard input), for the heatmap's title.
  std::string dataset = {};
  ARL::tagMiningParams mining = {};
  ARL::tagRuleFilters filters = {};
  // Whether the output goes to a terminal, as the program found it: the rule lines then show
  // control bytes in names escaped (write_rules_text).
  bool on_terminal = false;
  // Whether tsv and jsonl hold each rule's record of its own class.
  bool class_record = true;
  // The heatmap's title as given (--title); none: the dataset's file name without its folders.
  std::optional<std::string> title = std::nullopt;
  // The run's class list: the heatmap draws the classes' columns after the items'.
  ItemList classes = {};
  // The program and its version that the report names as its maker ("lodeminer 0.1.0").
  std::string program = {};
};

// Returns whether writing in format needs the measures of the rules, which the run must then
// count: every format but text does.
inline bool format_needs_measures(OutputFormat format) { return format != OutputFormat::text; }

}  // namespace ARL

#endif  // LODE_MINER_OUTPUT_OUTPUT_FORMAT_H_
