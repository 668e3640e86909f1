#ifndef LODE_MINER_RUN_RUN_WARNINGS_H_
#define LODE_MINER_RUN_RUN_WARNINGS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "miner/fold/rule_filters.h"
#include "miner/fold/share_fold.h"
#include "miner/mining/items.h"
#include "miner/slicing/separator_use.h"

namespace ARL {

// The warnings of the miner programs: mistakes that still let a run finish, said in one line
// each after the program's name and "warning: ". Both programs print the same lines for the same
// run; names are shown escaped for a terminal.

// Warnings of one kind name this many classes; the rest are counted in one more line, so that a
// long list with a wrong dataset does not bury the terminal.
inline constexpr std::size_t kWarnedClasses = 10;

// Returns the warnings about the class list classes, read from the file list_name: a list
// without a class, one that holds only its base class (which gets no rule), and classes listed
// more than once.
// A list without a base class (has_base false: every class gets a rule) is not told of holding
// only its base class.
std::vector<std::string> class_list_warnings(const ItemList& classes, std::string_view list_name,
                                             bool has_base = true);

// What a finished run knows that its warnings are made of.
struct tagRunFacts {
  std::uint64_t transactions = 0;
  tagSeparatorUse separators;
  // Per class position, an item that nearly matches the class's name (empty when none); may be
  // empty when the run looked for none.
  std::vector<std::string> near_classes;
  // The columns of the header that basket lines start with when they look like order lines
  // (look_for_order_header); empty when they do not, and for order lines.
  std::vector<std::string> header_columns;
  // The option that reads order lines, as the caller names it.
  std::string item_option = "--item-column";
  // The filters that the rules were cut with, and whether they left every rule its class alone.
  ARL::tagRuleFilters filters;
  bool filters_left_classes_alone = false;
  // Whether the first class is a base class, which gets no rule.
  bool has_base = true;
};

// Returns whether filters may drop items (fp_filters_drop), rules is not empty, and every rule
// of rules, already cut by filters, keeps at most one item: its class.
bool filters_left_classes_alone(const ARL::tagRuleFilters& filters,
                                const std::vector<tagFpRule>& rules);

// Returns the filters that may drop an item as their options, in the order of --help:
// "--min-lift 2, --top 3"; empty when none may.
std::string describe_filters(const ARL::tagRuleFilters& filters);

// A warning of order lines with a header names this many of its columns; the rest are counted.
inline constexpr std::size_t kWarnedColumns = 10;

// Returns the warnings about a run over classes that gave fold: the classes after the first
// that occur in no transaction (with a near item's name where facts hold one), a dataset whose
// lines look separated by other bytes than the item separator, basket lines that look like order
// lines with a header (facts.header_columns: "this looks like order lines with a header
// (columns: 'a', 'b'): see --item-column", at most kWarnedColumns of them named, then ", and N
// more"), and filters that left every rule only its class. A run without a rule is one in which no
// class after the first occurs, and each of those classes is named. REQUIRES: fold is for
// classes.size() classes.
std::vector<std::string> run_warnings(const ItemList& classes, const ARL::tagShareFold& fold,
                                      const tagRunFacts& facts);

}  // namespace ARL

#endif  // LODE_MINER_RUN_RUN_WARNINGS_H_
