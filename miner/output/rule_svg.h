#ifndef LODE_MINER_OUTPUT_RULE_SVG_H_
#define LODE_MINER_OUTPUT_RULE_SVG_H_

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "miner/fold/measure_fold.h"

// Returns text made fit for XML character data and attribute values: & < > " ' as entities, and
// each byte that is not valid UTF-8 or is a control other than tab, line feed and carriage return
// as U+FFFD.
std::string xml_text(std::string_view text);

// Writes a self-contained SVG heatmap of rules: one row per rule in order, one column per item
// that some rule holds (items held by more rules first, then in item order), each cell shaded by
// the item's lift for the row's class (blue below 1, white at 1, red above, on a log scale) with
// its measures in a tooltip, and a legend of the shades. top > 0 keeps each rule's top items of
// highest lift (ties in rule order). Returns whether out took it all.
bool write_rules_svg(std::ostream& out, const ARL::tagMeasuredRules& rules, std::size_t top);

#endif  // LODE_MINER_OUTPUT_RULE_SVG_H_
