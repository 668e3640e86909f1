#include "miner/inmemory/rule_mining.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <random>
#include <string>

#include "miner/inmemory/item_list.h"
#include "miner/inmemory/prefix_paths.h"

namespace {

using Rules = std::vector<std::pair<std::string, ARL::ItemList>>;

Rules flatten(const std::vector<ARL::tagFpRule>& rules) {
  Rules out;
  for (const ARL::tagFpRule& r : rules) out.emplace_back(r.item, r.items);
  return out;
}

const ARL::TransactionList kExample = {{"m", "a"}, {"m", "a"}, {"m", "b"}, {"a"}};

TEST(RuleMining, RulesOfSmallInputs) {
  struct Case {
    const char* name;
    ARL::TransactionList transactions;
    ARL::ItemList classes;
    Rules rules;
  };
  const Case cases[] = {
      {"no classes", kExample, {}, {}},
      {"one class", kExample, {"m"}, {}},
      {"empty dataset", {}, {"z", "m"}, {}},
      // The three paths [a, m], [m] and [b, m] fold into their sorted union.
      {"worked example", kExample, {"z", "m"}, {{"m", {"a", "b", "m"}}}},
      {"absent class has no rule", kExample, {"z", "q", "m"}, {{"m", {"a", "b", "m"}}}},
      // k lies on the single path [k, c], which it keeps unsorted; c lies on [c] and [k, c].
      {"one path kept as it is",
       {{"c", "k"}, {"c"}},
       {"z", "c", "k"},
       {{"c", {"c", "k"}}, {"k", {"k", "c"}}}},
      {"first class never a rule", kExample, {"m", "a"}, {{"a", {"a", "m"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(flatten(ARL::fp_growth(c.transactions, c.classes)), c.rules);
  }
}

// Random transactions over a few items; class c3 occurs only from position 2000 on.
ARL::TransactionList make_sliced_dataset(std::size_t n) {
  std::mt19937 engine(12345);
  std::uniform_int_distribution<int> length(0, 4);
  std::uniform_int_distribution<int> pick(0, 7);
  ARL::TransactionList transactions(n);
  for (std::size_t i = 0; i < n; ++i) {
    ARL::ItemList& t = transactions[i];
    t.push_back(i % 3 == 0 ? "c1" : "c2");
    if (i >= 2000 && i % 7 == 0) t.push_back("c3");
    for (int k = length(engine); k > 0; --k) t.push_back("e" + std::to_string(pick(engine)));
  }
  return transactions;
}

// The rule of class k folded by hand from the paths of every slice: a single path as it is,
// several as their sorted union.
ARL::ItemList expected_items(const ARL::TransactionList& transactions, const ARL::ItemList& classes,
                             const std::string& k) {
  std::vector<ARL::ItemList> selected;
  for (std::size_t begin = 0; begin < transactions.size(); begin += ARL::kSliceSize) {
    const std::size_t end = std::min(transactions.size(), begin + ARL::kSliceSize);
    const ARL::TransactionList slice(transactions.begin() + static_cast<std::ptrdiff_t>(begin),
                                     transactions.begin() + static_cast<std::ptrdiff_t>(end));
    for (const ARL::ItemList& p : ARL::fp_extract_prefix_paths(slice, classes)) {
      if (std::find(p.begin(), p.end(), k) != p.end()) selected.push_back(p);
    }
  }
  if (selected.size() == 1) return selected.front();
  ARL::ItemList folded;
  for (const ARL::ItemList& p : selected) folded = utils::merge_vec(folded, p);
  return folded;
}

TEST(RuleMining, EverySliceIsMinedAlsoTheShortLastOne) {
  const ARL::TransactionList transactions = make_sliced_dataset(2500);
  const ARL::ItemList classes = {"c0", "c1", "c2", "c3"};
  const Rules rules = flatten(ARL::fp_growth(transactions, classes));
  ASSERT_EQ(rules.size(), 3u);
  for (const auto& [k, items] : rules) {
    SCOPED_TRACE(k);
    EXPECT_EQ(items, expected_items(transactions, classes, k));
  }
  EXPECT_EQ(rules[2].first, "c3");
}

TEST(RuleMining, SameRulesOnAnyTeamSize) {
  const ARL::TransactionList transactions = make_sliced_dataset(3200);
  const ARL::ItemList classes = {"c0", "c1", "c2", "c3", "e1"};
  // The team's size comes from OMP_NUM_THREADS, read on every call.
  const char* const set = std::getenv("OMP_NUM_THREADS");
  const std::string saved = set != nullptr ? set : "";
  setenv("OMP_NUM_THREADS", "1", 1);
  const Rules alone = flatten(ARL::fp_growth(transactions, classes));
  setenv("OMP_NUM_THREADS", "4", 1);
  const Rules team = flatten(ARL::fp_growth(transactions, classes));
  if (set != nullptr) {
    setenv("OMP_NUM_THREADS", saved.c_str(), 1);
  } else {
    unsetenv("OMP_NUM_THREADS");
  }
  EXPECT_EQ(alone, team);
  EXPECT_EQ(alone.size(), 4u);
}

}  // namespace
