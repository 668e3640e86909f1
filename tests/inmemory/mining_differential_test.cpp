// Holds the fast mining pipeline to the literal model in tests/reference on seeded random data:
// the same supports, orderings, trees, prefix paths and rules, element for element.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "miner/inmemory/fp_tree.h"
#include "miner/inmemory/item_list.h"
#include "miner/inmemory/prefix_paths.h"
#include "miner/inmemory/rule_mining.h"
#include "miner/mining/support.h"
#include "tests/reference/fp_tree.h"
#include "tests/reference/item_list.h"
#include "tests/reference/prefix_paths.h"
#include "tests/reference/rule_mining.h"
#include "tests/reference/support.h"

namespace {

// The shape of one random dataset.
struct tagShape {
  std::size_t transactions;  // number of transactions
  std::size_t max_length;    // items per transaction: 0 to max_length
  std::size_t vocabulary;    // distinct entity names to draw from
  double repeat_rate;        // chance that a drawn item repeats one already in the transaction
  double empty_rate;         // chance that a transaction is empty
  double duplicate_rate;     // chance that a transaction copies an earlier one
  double null_rate;          // chance that a drawn item is spelled "null"
};

// Item names chosen so that byte order matters: a proper prefix, upper case before lower case,
// digits that sort as text, a blank inside a name and a byte above 0x7f.
std::string entity_name(std::size_t k) {
  static const char* const kStems[] = {"a", "ab", "abc", "Z", "z", "10", "9", "b c", "\xc3\xa9"};
  const std::size_t stems = std::size(kStems);
  if (k < stems) return kStems[k];
  return "e" + std::to_string(k - stems);
}

// Classes: a few entity names (so classes occur in the data), names that occur nowhere, and
// repeated entries.
ARL::ItemList make_classes(std::mt19937& engine, std::size_t vocabulary) {
  std::uniform_int_distribution<std::size_t> pick(0, vocabulary - 1);
  ARL::ItemList classes = {"absent class"};
  for (int i = 0; i < 4; ++i) classes.push_back(entity_name(pick(engine)));
  classes.push_back("never seen");
  classes.push_back(classes[1]);
  classes.push_back(entity_name(pick(engine)));
  return classes;
}

ARL::TransactionList make_dataset(std::mt19937& engine, const tagShape& shape) {
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::uniform_int_distribution<std::size_t> length(0, shape.max_length);
  // A skewed pick gives some items many ties and others clear leads in support.
  std::geometric_distribution<std::size_t> skewed(
      std::min(0.5, 4.0 / static_cast<double>(shape.vocabulary)));
  ARL::TransactionList transactions;
  transactions.reserve(shape.transactions);
  for (std::size_t i = 0; i < shape.transactions; ++i) {
    if (!transactions.empty() && chance(engine) < shape.duplicate_rate) {
      std::uniform_int_distribution<std::size_t> earlier(0, transactions.size() - 1);
      transactions.push_back(transactions[earlier(engine)]);
      continue;
    }
    ARL::ItemList t;
    if (chance(engine) >= shape.empty_rate) {
      for (std::size_t k = length(engine); k > 0; --k) {
        if (!t.empty() && chance(engine) < shape.repeat_rate) {
          std::uniform_int_distribution<std::size_t> earlier(0, t.size() - 1);
          t.push_back(t[earlier(engine)]);
        } else if (chance(engine) < shape.null_rate) {
          t.push_back("null");
        } else {
          t.push_back(entity_name(skewed(engine) % shape.vocabulary));
        }
      }
    }
    transactions.push_back(std::move(t));
  }
  return transactions;
}

ARL::ItemList distinct_items(const ARL::TransactionList& transactions) {
  ARL::ItemList all;
  for (const ARL::ItemList& t : transactions) all.insert(all.end(), t.begin(), t.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

struct Case {
  const char* name;
  unsigned seed;
  tagShape shape;
};

// The dataset and the class list of one case, both drawn from the case's seed.
struct tagCaseData {
  ARL::TransactionList transactions;
  ARL::ItemList classes;
};

tagCaseData make_case(const Case& c) {
  std::mt19937 engine(c.seed);
  tagCaseData data;
  data.transactions = make_dataset(engine, c.shape);
  data.classes = make_classes(engine, c.shape.vocabulary);
  return data;
}

// Small and medium shapes: many of them, each quick for the reference.
const Case kSmallCases[] = {
    {"one transaction", 1, {1, 5, 4, 0.0, 0.0, 0.0, 0.0}},
    {"one long transaction", 2, {1, 60, 30, 0.1, 0.0, 0.0, 0.0}},
    {"only empty transactions", 3, {6, 4, 4, 0.0, 1.0, 0.0, 0.0}},
    {"two transactions", 4, {2, 3, 3, 0.0, 0.0, 0.0, 0.0}},
    {"ties everywhere", 5, {12, 3, 3, 0.0, 0.1, 0.2, 0.0}},
    {"repeats", 6, {20, 8, 6, 0.3, 0.1, 0.1, 0.0}},
    {"heavy repeats", 7, {30, 12, 4, 0.6, 0.0, 0.1, 0.0}},
    {"null items", 8, {25, 6, 5, 0.1, 0.1, 0.2, 0.2}},
    {"mostly null", 9, {15, 5, 3, 0.2, 0.0, 0.3, 0.6}},
    {"duplicates", 10, {40, 5, 8, 0.0, 0.1, 0.6, 0.0}},
    {"fifty under the bound", 11, {50, 6, 10, 0.05, 0.05, 0.1, 0.02}},
    {"wide vocabulary", 12, {60, 10, 80, 0.05, 0.05, 0.1, 0.01}},
    {"long transactions", 13, {40, 60, 50, 0.1, 0.05, 0.1, 0.02}},
    {"dense", 14, {80, 20, 20, 0.02, 0.0, 0.05, 0.0}},
    {"hundred mixed", 15, {100, 15, 30, 0.1, 0.1, 0.2, 0.05}},
    {"two hundred sparse", 16, {200, 8, 60, 0.05, 0.05, 0.1, 0.01}},
    {"three hundred dense", 17, {300, 25, 25, 0.05, 0.02, 0.1, 0.01}},
    {"full slice", 18, {1000, 10, 40, 0.05, 0.03, 0.1, 0.01}},
};

void expect_same_supports(const ARL::TransactionList& transactions) {
  const ARL::ItemList items = distinct_items(transactions);
  const ARL::SupportList fast = ARL::fp_get_supp_count(items, transactions);
  const reference::ARL::SupportList model = reference::ARL::fp_get_supp_count(items, transactions);
  ASSERT_EQ(fast.size(), model.size());
  for (std::size_t i = 0; i < fast.size(); ++i) {
    EXPECT_EQ(fast[i].count, model[i].count) << "record " << i;
    EXPECT_EQ(fast[i].item, model[i].item) << "record " << i;
  }
}

void expect_same_order(const ARL::TransactionList& transactions, const ARL::ItemList& classes) {
  const ARL::ItemList items = distinct_items(transactions);
  const reference::ARL::SupportList model = reference::ARL::fp_get_supp_count(items, transactions);
  ARL::SupportList supports;
  for (const auto& r : model) supports.push_back({r.count, r.item});
  ARL::TransactionList fast_stream = transactions;
  ARL::TransactionList model_stream = transactions;
  ARL::fp_convert_stream(supports, fast_stream, classes);
  reference::ARL::fp_convert_stream(model, model_stream, classes);
  EXPECT_EQ(fast_stream, model_stream);
}

void expect_same_tree(const ARL::TransactionList& transactions) {
  const ARL::FpTree fast = ARL::fp_build_tree(transactions);
  const reference::ARL::FpTree model = reference::ARL::fp_build_tree(transactions);
  ASSERT_EQ(fast.size(), model.size());
  for (std::size_t i = 0; i < fast.size(); ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    EXPECT_EQ(fast[i].count, model[i].count);
    EXPECT_EQ(fast[i].item, model[i].item);
    EXPECT_EQ(fast[i].links, model[i].links);
    EXPECT_EQ(fast[i].children, model[i].children);
  }
}

void expect_same_paths(const ARL::TransactionList& transactions, const ARL::ItemList& classes) {
  EXPECT_EQ(ARL::fp_extract_prefix_paths(transactions, classes),
            reference::ARL::fp_extract_prefix_paths(transactions, classes));
}

void expect_same_rules(const ARL::TransactionList& transactions, const ARL::ItemList& classes) {
  const std::vector<ARL::tagFpRule> fast = ARL::fp_growth(transactions, classes);
  const std::vector<ARL::tagFpRule> model = reference::ARL::fp_growth(transactions, classes);
  ASSERT_EQ(fast.size(), model.size());
  for (std::size_t i = 0; i < fast.size(); ++i) {
    EXPECT_EQ(fast[i].item, model[i].item) << "rule " << i;
    EXPECT_EQ(fast[i].items, model[i].items) << "rule " << i;
  }
}

// The stream that fp_extract_prefix_paths builds its tree from: the transactions put into
// support order.
ARL::TransactionList support_ordered(const ARL::TransactionList& transactions,
                                     const ARL::ItemList& classes) {
  ARL::TransactionList stream = transactions;
  reference::ARL::fp_convert_stream(
      reference::ARL::fp_get_supp_count(distinct_items(transactions), transactions), stream,
      classes);
  return stream;
}

TEST(MiningDifferential, SupportsMatchTheModel) {
  for (const Case& c : kSmallCases) {
    SCOPED_TRACE(c.name);
    expect_same_supports(make_case(c).transactions);
  }
}

TEST(MiningDifferential, SupportOrderMatchesTheModel) {
  for (const Case& c : kSmallCases) {
    SCOPED_TRACE(c.name);
    const auto [transactions, classes] = make_case(c);
    expect_same_order(transactions, classes);
    expect_same_order(transactions, {});
  }
}

// fp_convert_stream also accepts support lists that name an item twice or miss items of the
// transactions; the model's swaps then move placed items again.
TEST(MiningDifferential, SupportOrderOfUnusualSupportListsMatchesTheModel) {
  const ARL::SupportList lists[] = {
      {{3, "a"}, {2, "b"}, {2, "a"}, {1, "c"}},
      {{1, "b"}},
      {{5, "c"}, {5, "c"}, {5, "c"}},
      {{2, "z"}, {1, "a"}},
  };
  const ARL::TransactionList transactions = {
      {"a", "b", "a", "c"}, {"c", "c", "b"}, {}, {"d", "a"}, {"a"}, {"b", "a", "a", "a"}};
  for (const ARL::ItemList& classes : {ARL::ItemList{}, ARL::ItemList{"c", "a"}}) {
    for (const ARL::SupportList& supports : lists) {
      reference::ARL::SupportList model;
      for (const auto& r : supports) model.push_back({r.count, r.item});
      ARL::TransactionList fast_stream = transactions;
      ARL::TransactionList model_stream = transactions;
      ARL::fp_convert_stream(supports, fast_stream, classes);
      reference::ARL::fp_convert_stream(model, model_stream, classes);
      EXPECT_EQ(fast_stream, model_stream);
    }
  }
}

TEST(MiningDifferential, TreesMatchTheModel) {
  for (const Case& c : kSmallCases) {
    SCOPED_TRACE(c.name);
    const auto [transactions, classes] = make_case(c);
    // Both the raw transactions and their support-ordered form, as the miner hands them over.
    expect_same_tree(transactions);
    expect_same_tree(support_ordered(transactions, classes));
  }
}

TEST(MiningDifferential, PrefixPathsMatchTheModel) {
  for (const Case& c : kSmallCases) {
    SCOPED_TRACE(c.name);
    const auto [transactions, classes] = make_case(c);
    expect_same_paths(transactions, classes);
    expect_same_paths(transactions, {});
  }
}

TEST(MiningDifferential, RulesMatchTheModel) {
  for (const Case& c : kSmallCases) {
    SCOPED_TRACE(c.name);
    const auto [transactions, classes] = make_case(c);
    expect_same_rules(transactions, classes);
  }
}

// A few datasets of several slices, the last one short; every slice's paths and the rules must
// match. The reference is slow on full slices, so these are kept few.
TEST(MiningDifferential, SlicedDatasetsMatchTheModel) {
  const Case cases[] = {
      {"just over one slice", 21, {1001, 6, 30, 0.05, 0.03, 0.1, 0.01}},
      {"three slices", 22, {3000, 4, 25, 0.05, 0.02, 0.1, 0.005}},
      {"two and a half slices", 23, {2500, 5, 40, 0.1, 0.05, 0.2, 0.02}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [transactions, classes] = make_case(c);
    for (std::size_t begin = 0; begin < transactions.size(); begin += ARL::kSliceSize) {
      SCOPED_TRACE("slice at " + std::to_string(begin));
      const std::size_t end = std::min(transactions.size(), begin + ARL::kSliceSize);
      const ARL::TransactionList slice(transactions.begin() + static_cast<std::ptrdiff_t>(begin),
                                       transactions.begin() + static_cast<std::ptrdiff_t>(end));
      expect_same_paths(slice, classes);
    }
    expect_same_rules(transactions, classes);
  }
}

// Transactions far longer than the slices usually hold: each path is most of its transaction,
// and the class shares are folded path by path instead of from all paths at once.
TEST(MiningDifferential, WideTransactionsMatchTheModel) {
  struct WideCase {
    const char* name;
    unsigned seed;
    std::size_t transactions;
    std::size_t width;    // distinct items per transaction, out of a vocabulary of 1.5 times it
    std::size_t repeats;  // items repeated at the end of each transaction, "null" among them
  };
  const WideCase cases[] = {
      {"one wide transaction", 41, 1, 200, 0},
      {"wide with repeats", 42, 1, 160, 6},
      {"a few wide transactions", 43, 3, 120, 2},
  };
  for (const WideCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 engine(c.seed);
    ARL::ItemList vocabulary;
    for (std::size_t k = 0; k < c.width * 3 / 2; ++k) vocabulary.push_back(entity_name(k));
    ARL::TransactionList transactions;
    for (std::size_t t = 0; t < c.transactions; ++t) {
      std::shuffle(vocabulary.begin(), vocabulary.end(), engine);
      ARL::ItemList& line = transactions.emplace_back(
          vocabulary.begin(), vocabulary.begin() + static_cast<std::ptrdiff_t>(c.width));
      for (std::size_t r = 0; r < c.repeats; ++r) line.push_back(r == 0 ? "null" : line[r * 7]);
    }
    ARL::ItemList classes = {"absent"};
    for (std::size_t k = 0; k < c.width; k += 37) classes.push_back(entity_name(k));
    expect_same_paths(transactions, classes);
    expect_same_rules(transactions, classes);
  }
}

TEST(MiningDifferential, ItemListOperationsMatchTheModel) {
  std::mt19937 engine(31);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  std::uniform_int_distribution<std::size_t> pick(0, 30);
  const auto random_list = [&] {
    ARL::ItemList list;
    for (std::size_t k = length(engine); k > 0; --k) list.push_back(entity_name(pick(engine)));
    return list;
  };
  for (int round = 0; round < 300; ++round) {
    const ARL::ItemList first = random_list();
    const ARL::ItemList second = random_list();
    EXPECT_EQ(utils::union_vec(first, second), reference::utils::union_vec(first, second));
    EXPECT_EQ(utils::intersect_vec(first, second), reference::utils::intersect_vec(first, second));
    EXPECT_EQ(utils::merge_vec(first, second), reference::utils::merge_vec(first, second));
  }
}

}  // namespace
