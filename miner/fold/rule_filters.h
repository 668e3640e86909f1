#ifndef LODE_MINER_FOLD_RULE_FILTERS_H_
#define LODE_MINER_FOLD_RULE_FILTERS_H_

#include <cstddef>
#include <cstdint>

#include "miner/fold/measure_fold.h"

namespace ARL {

// Lower bounds on the whole-dataset measures of a rule's items, and a cut to the items of highest
// lift. The defaults keep every item.
struct tagRuleFilters {
  double min_lift = 0;
  double min_confidence = 0;
  std::uint64_t min_count = 0;
  // Slices in which the item was in the class's share (tagItemMeasure::slices).
  std::uint64_t min_slices = 0;
  // Items of highest lift kept per rule besides its class; 0 keeps all.
  std::size_t top = 0;
};

// Returns whether filters may drop an item: a bound above 0, or a top.
bool fp_filters_drop(const tagRuleFilters& filters);

// Returns rules with each rule's items cut to those that filters keep, in rule order: the rule's
// own class (the item equal to its class name) always; every other item whose lift, confidence,
// count and slices are each at least the filter's bound (an item below any bound is dropped);
// then, when filters.top > 0, only the filters.top of those other items of highest lift, the
// lifts compared as exact ratios of the counts (tagItemMeasure's class_count and item_count), so
// that equal lifts tie whatever their doubles' last bits, and ties going to the item earlier in
// the rule. transactions and slice_count stay.
// REQUIRES: filters.min_lift >= 0; 0 <= filters.min_confidence <= 1.
tagMeasuredRules fp_filter_rules(tagMeasuredRules rules, const tagRuleFilters& filters);

}  // namespace ARL

#endif  // LODE_MINER_FOLD_RULE_FILTERS_H_
