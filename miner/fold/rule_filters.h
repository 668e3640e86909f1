#ifndef LODE_MINER_FOLD_RULE_FILTERS_H_
#define LODE_MINER_FOLD_RULE_FILTERS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "miner/fold/decimal_bound.h"
#include "miner/fold/measure_fold.h"

namespace ARL {

// The measure by which --top ranks a rule's items.
enum class RankBy { lift, confidence, count, class_given_item, leverage, conviction };

// Returns the measure's name as the options and the records spell it: "lift", "leverage", ...
std::string_view rank_name(RankBy rank);

// Lower bounds on the whole-dataset measures of a rule's items, and a cut to the items of highest
// lift. The defaults keep every item. The bounds on ratios are the decimals they were written as.
struct tagRuleFilters {
  tagDecimal min_lift{};
  // At most 1.
  tagDecimal min_confidence{};
  std::uint64_t min_count = 0;
  // Slices in which the item was in the class's share (tagItemMeasure::slices).
  std::uint64_t min_slices = 0;
  // Items of highest lift (or rank_by) kept per rule besides its class; 0 keeps all.
  std::size_t top = 0;
  RankBy rank_by = RankBy::lift;
};

// Returns whether filters may drop an item: a bound above 0, or a top.
bool fp_filters_drop(const tagRuleFilters& filters);

// Returns rules with each rule's items cut to those that filters keep, in rule order: the rule's
// own class (the item equal to its class name) always; every other item whose lift, confidence,
// count and slices are each at least the filter's bound (an item below any bound is dropped; the
// lift and the confidence compared as exact ratios of the counts with the decimal bounds);
// then, when filters.top > 0, only the filters.top of those other items of highest lift (or of
// the measure filters.rank_by names), the measures compared as exact ratios of the counts
// (tagItemMeasure's count, class_count and item_count, over the transactions), so that equal
// measures tie whatever their doubles' last bits, and ties going to the item earlier in the rule.
// An infinite conviction ranks above every finite one. transactions and slice_count stay.
// REQUIRES: filters.min_confidence <= 1.
tagMeasuredRules fp_filter_rules(tagMeasuredRules rules, const tagRuleFilters& filters);

}  // namespace ARL

#endif  // LODE_MINER_FOLD_RULE_FILTERS_H_
