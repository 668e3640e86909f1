#include "miner/fold/rule_filters.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace ARL {

namespace {

// Products of two counts, which need 128 bits.
using tagWideCount = tagRatioTerm;

// Whether a ratio whose divisor may be 0, and which is then 0 as measured, is at least bound.
bool at_least(tagWideCount numerator, tagWideCount denominator, const tagDecimal& bound) {
  if (denominator == 0) return !decimal_positive(bound);
  return ratio_at_least(numerator, denominator, bound);
}

// Whether m's lift (count * n / (class_count * item_count)) and confidence (count / class_count)
// reach the filters' bounds as exact ratios, and its count and slices theirs.
bool within_bounds(const tagItemMeasure& m, const tagRuleFilters& filters, std::uint64_t n) {
  return m.count >= filters.min_count && m.slices >= filters.min_slices &&
         at_least(tagWideCount{m.count} * n, tagWideCount{m.class_count} * m.item_count,
                  filters.min_lift) &&
         at_least(m.count, m.class_count, filters.min_confidence);
}

__extension__ typedef __int128 tagWideDifference;

// Whether a's lift is greater than b's, both items of one rule, compared as the exact ratios:
// lift = count * n / (class_count * item_count), whose n and class_count the items of a rule
// share, so that count / item_count orders them; a lift whose divisor is 0 is 0, as measured.
// class_given_item = count / item_count orders alike.
bool higher_lift(const tagItemMeasure& a, const tagItemMeasure& b) {
  const bool a_zero = a.class_count == 0 || a.item_count == 0;
  const bool b_zero = b.class_count == 0 || b.item_count == 0;
  if (a_zero || b_zero) return !a_zero && a.count > 0;
  return tagWideCount{a.count} * b.item_count > tagWideCount{b.count} * a.item_count;
}

// Whether x * y > u * v for x, u of either sign and y, v of 64 bits at most: the products of
// 128 bits compared by their signs first.
bool product_greater(tagWideDifference x, std::uint64_t y, tagWideDifference u, std::uint64_t v) {
  const bool x_negative = x < 0 && y > 0;
  const bool u_negative = u < 0 && v > 0;
  if (x_negative != u_negative) return u_negative;
  const tagWideCount px = tagWideCount(x < 0 ? -x : x) * y;
  const tagWideCount pu = tagWideCount(u < 0 ? -u : u) * v;
  return x_negative ? px < pu : px > pu;
}

// Whether a's leverage is greater than b's: leverage = (count * n - class_count * item_count) /
// n^2, the class_count and n shared, so n * (a.count - b.count) > class_count * (a.item_count -
// b.item_count) says it.
bool higher_leverage(const tagItemMeasure& a, const tagItemMeasure& b, std::uint64_t n) {
  const auto count_gap = static_cast<tagWideDifference>(a.count) - b.count;
  const auto item_gap = static_cast<tagWideDifference>(a.item_count) - b.item_count;
  return product_greater(count_gap, n, item_gap, a.class_count);
}

// Whether a's conviction is greater than b's: conviction = class_count * (n - item_count) /
// (n * (class_count - count)), infinite when count is class_count, so that (n - item_count) /
// (class_count - count) orders the items of a rule; two infinite ones tie.
bool higher_conviction(const tagItemMeasure& a, const tagItemMeasure& b, std::uint64_t n) {
  const bool a_infinite = a.class_count > 0 && a.count == a.class_count;
  const bool b_infinite = b.class_count > 0 && b.count == b.class_count;
  if (a_infinite || b_infinite) return a_infinite && !b_infinite;
  if (a.class_count == 0) return false;
  return tagWideCount{n - a.item_count} * (b.class_count - b.count) >
         tagWideCount{n - b.item_count} * (a.class_count - a.count);
}

// Whether a ranks above b by rank over n transactions, both items of one rule.
bool ranks_higher(const tagItemMeasure& a, const tagItemMeasure& b, RankBy rank, std::uint64_t n) {
  switch (rank) {
    case RankBy::confidence:
    case RankBy::count:
      // The items of a rule share its class_count, by which the confidence divides the count.
      return a.count > b.count;
    case RankBy::class_given_item:
    case RankBy::lift:
      return higher_lift(a, b);
    case RankBy::leverage:
      return higher_leverage(a, b, n);
    case RankBy::conviction:
      return higher_conviction(a, b, n);
  }
  return false;
}

// Marks in keep the top items of highest rank among those keep holds that are not the rule's
// class; the rest of them are unmarked.
void keep_top(const tagMeasuredRule& rule, std::size_t top, RankBy rank, std::uint64_t n,
              std::vector<char>& keep) {
  std::vector<std::size_t> others;
  for (std::size_t i = 0; i < rule.items.size(); ++i) {
    if (keep[i] && rule.items[i].item != rule.class_name) others.push_back(i);
  }
  if (others.size() <= top) return;
  // A stable sort leaves items of equal lift in rule order, so the earlier one wins a tie; the
  // lifts compare exactly, so that equal ratios tie whatever their doubles' last bits.
  std::stable_sort(others.begin(), others.end(), [&](std::size_t a, std::size_t b) {
    return ranks_higher(rule.items[a], rule.items[b], rank, n);
  });
  for (std::size_t k = top; k < others.size(); ++k) keep[others[k]] = 0;
}

}  // namespace

std::string_view rank_name(RankBy rank) {
  switch (rank) {
    case RankBy::lift:
      return "lift";
    case RankBy::confidence:
      return "confidence";
    case RankBy::count:
      return "count";
    case RankBy::class_given_item:
      return "class_given_item";
    case RankBy::leverage:
      return "leverage";
    case RankBy::conviction:
      return "conviction";
  }
  return {};
}

bool fp_filters_drop(const tagRuleFilters& filters) {
  return decimal_positive(filters.min_lift) || decimal_positive(filters.min_confidence) ||
         filters.min_count > 0 || filters.min_slices > 0 || filters.top > 0;
}

tagMeasuredRules fp_filter_rules(tagMeasuredRules rules, const tagRuleFilters& filters) {
  assert(decimal_at_most_one(filters.min_confidence));
  std::vector<char> keep;
  for (tagMeasuredRule& rule : rules.rules) {
    keep.assign(rule.items.size(), 0);
    for (std::size_t i = 0; i < rule.items.size(); ++i) {
      const tagItemMeasure& m = rule.items[i];
      keep[i] = m.item == rule.class_name || within_bounds(m, filters, rules.transactions);
    }
    if (filters.top > 0) keep_top(rule, filters.top, filters.rank_by, rules.transactions, keep);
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
