#ifndef LODE_MINER_OUTPUT_RULE_WRITERS_H_
#define LODE_MINER_OUTPUT_RULE_WRITERS_H_

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "miner/fold/measure_fold.h"
#include "miner/mining/items.h"

namespace ARL {

// Each writer puts the whole result on out and returns whether out took it: a stream that
// failed ends the writing with false (the caller reports it with the stream's errno).

// Writes one line per rule: the class, " => [ ", each item followed by a blank, " ]". The names'
// bytes stay as they are, unless on_terminal: then each name is written as display_name shows it,
// so that no control byte in a name (C0, DEL, C1) reaches the terminal.
bool write_rules_text(std::ostream& out, const std::vector<tagFpRule>& rules,
                      bool on_terminal = false);

// Returns text as a field of tab-separated values: tab, line feed, carriage return and
// backslash become \t, \n, \r and \\; every other byte stays.
std::string tsv_field(std::string_view text);

// Writes a header line and one line per item of each rule, rules in order and items in rule
// order: class, item, count, support, confidence, lift, slices, slice_count, separated by tabs.
// Ratios are written in the shortest form that reads back as the same double. Without
// class_record, each rule's record of its own class (the item equal to the class) is left out.
bool write_rules_tsv(std::ostream& out, const ARL::tagMeasuredRules& rules,
                     bool class_record = true);

// Writes the same records as JSON objects, one per line, with the same keys. Bytes of names
// that are not valid UTF-8 become U+FFFD, one for each invalid byte.
bool write_rules_jsonl(std::ostream& out, const ARL::tagMeasuredRules& rules,
                       bool class_record = true);

}  // namespace ARL

#endif  // LODE_MINER_OUTPUT_RULE_WRITERS_H_
