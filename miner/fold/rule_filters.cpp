#include "miner/fold/rule_filters.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace ARL {

namespace {

bool within_bounds(const tagItemMeasure& m, const tagRuleFilters& filters) {
  return m.lift >= filters.min_lift && m.confidence >= filters.min_confidence &&
         m.count >= filters.min_count && m.slices >= filters.min_slices;
}

// Products of two counts, which need 128 bits.
__extension__ typedef unsigned __int128 tagWideCount;

// Whether a's lift is greater than b's, both items of one rule, compared as the exact ratios:
// lift = count * n / (class_count * item_count), whose n and class_count the items of a rule
// share, so that count / item_count orders them; a lift whose divisor is 0 is 0, as measured.
bool higher_lift(const tagItemMeasure& a, const tagItemMeasure& b) {
  const bool a_zero = a.class_count == 0 || a.item_count == 0;
  const bool b_zero = b.class_count == 0 || b.item_count == 0;
  if (a_zero || b_zero) return !a_zero && a.count > 0;
  return tagWideCount{a.count} * b.item_count > tagWideCount{b.count} * a.item_count;
}

// Marks in keep the filters.top items of highest lift among those keep holds that are not the
// rule's class; the rest of them are unmarked.
void keep_top(const tagMeasuredRule& rule, std::size_t top, std::vector<char>& keep) {
  std::vector<std::size_t> others;
  for (std::size_t i = 0; i < rule.items.size(); ++i) {
    if (keep[i] && rule.items[i].item != rule.class_name) others.push_back(i);
  }
  if (others.size() <= top) return;
  // A stable sort leaves items of equal lift in rule order, so the earlier one wins a tie; the
  // lifts compare exactly, so that equal ratios tie whatever their doubles' last bits.
  std::stable_sort(others.begin(), others.end(), [&rule](std::size_t a, std::size_t b) {
    return higher_lift(rule.items[a], rule.items[b]);
  });
  for (std::size_t k = top; k < others.size(); ++k) keep[others[k]] = 0;
}

}  // namespace

bool fp_filters_drop(const tagRuleFilters& filters) {
  return filters.min_lift > 0 || filters.min_confidence > 0 || filters.min_count > 0 ||
         filters.min_slices > 0 || filters.top > 0;
}

tagMeasuredRules fp_filter_rules(tagMeasuredRules rules, const tagRuleFilters& filters) {
  assert(filters.min_lift >= 0);
  assert(filters.min_confidence >= 0 && filters.min_confidence <= 1);
  std::vector<char> keep;
  for (tagMeasuredRule& rule : rules.rules) {
    keep.assign(rule.items.size(), 0);
    for (std::size_t i = 0; i < rule.items.size(); ++i) {
      const tagItemMeasure& m = rule.items[i];
      keep[i] = m.item == rule.class_name || within_bounds(m, filters);
    }
    if (filters.top > 0) keep_top(rule, filters.top, keep);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rule.items.size(); ++i) {
      if (!keep[i]) continue;
      if (kept != i) rule.items[kept] = std::move(rule.items[i]);
      ++kept;
    }
    rule.items.resize(kept);
  }
  return rules;
}

}  // namespace ARL
