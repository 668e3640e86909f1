#ifndef LODE_MINER_FOLD_MEASURE_FOLD_H_
#define LODE_MINER_FOLD_MEASURE_FOLD_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "miner/mining/class_shares.h"
#include "miner/mining/items.h"
#include "miner/mining/slice_measures.h"

namespace ARL {

// What the whole dataset says of one class and one item.
struct tagPairFold {
  // Transactions holding both.
  std::uint64_t count = 0;
  // Slices in which the item was in the class's share.
  std::uint64_t slices = 0;
};

// The counts of a run of consecutive slices, folded.
struct tagMeasureFold {
  std::uint64_t transactions = 0;
  std::uint64_t slice_count = 0;
  // Every item met, with its number in the lists below.
  std::unordered_map<std::string, std::uint32_t> ids;
  // Per item: the transactions that hold it.
  std::vector<std::uint64_t> holding;
  // Per class that shares a transaction with some item: its pairs, indexed by item number (a
  // list shorter than the items has no pair for the items after its end).
  std::unordered_map<std::uint32_t, std::vector<tagPairFold>> pairs;
};

// Folds the counts and the shares of the slice that follows those already in fold. shares are
// the class shares fp_mine_slice gave for the same slice; classes is the class list they refer to.
void fp_fold_measures(tagMeasureFold& fold, const tagSliceMeasures& slice,
                      const std::vector<tagClassShare>& shares, const ItemList& classes);

// Folds later, the counts of the slices that follow those of fold, into fold: folding slices one
// by one or folding the folds of consecutive runs gives the same counts.
void fp_merge_measures(tagMeasureFold& fold, const tagMeasureFold& later);

// One item of a rule with its measures over the whole dataset.
struct tagItemMeasure {
  std::string item;
  // Transactions holding the class and the item.
  std::uint64_t count = 0;
  // count / transactions.
  double support = 0;
  // count / transactions holding the class.
  double confidence = 0;
  // confidence / (transactions holding the item / transactions).
  double lift = 0;
  // Slices in which the item was in the class's share.
  std::uint64_t slices = 0;
  // Transactions holding the class, and the item: the ratios' terms, so that measures compare
  // exactly (equal ratios are equal however their doubles were rounded).
  std::uint64_t class_count = 0;
  std::uint64_t item_count = 0;
  // count / item_count: the share of the item's transactions that hold the class.
  double class_given_item = 0;
  // support - (class_count / transactions) * (item_count / transactions).
  double leverage = 0;
  // (1 - item_count / transactions) / (1 - confidence): infinite when the confidence is 1.
  double conviction = 0;
};

// A rule with the measures of each of its items, in rule order.
struct tagMeasuredRule {
  std::string class_name;
  std::vector<tagItemMeasure> items;
};

// The rules with their measures, and what those are counted against.
struct tagMeasuredRules {
  std::uint64_t transactions = 0;
  std::uint64_t slice_count = 0;
  std::vector<tagMeasuredRule> rules;
};

// Returns rules, in order, with the measures that fold gives each item. A ratio whose divisor is
// 0 is 0.
tagMeasuredRules fp_measure_rules(const tagMeasureFold& fold, const std::vector<tagFpRule>& rules);

}  // namespace ARL

#endif  // LODE_MINER_FOLD_MEASURE_FOLD_H_
