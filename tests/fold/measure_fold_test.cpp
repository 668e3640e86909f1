// Holds the measures of the streaming run to a brute-force count over the whole dataset on seeded
// random datasets: every item of every rule, on several slice sizes, support ratios and teams; and
// the rule filters to the brute-force measures.

#include "miner/fold/measure_fold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "miner/fold/rule_filters.h"
#include "miner/fold/share_fold.h"
#include "miner/inmemory/prefix_paths.h"
#include "miner/inmemory/rule_mining.h"
#include "miner/pipeline/stream_run.h"
#include "tests/testutil/baskets.h"

namespace {

// Distinct k give distinct names. The first six are awkward on purpose of coverage: one is a
// prefix of another, one has a capital, one an inner blank, one a two-byte character; from 6 on
// the names are "e6", "e7" and so on. None holds a comma or a line break, so render can join them
// without quoting.
std::string name_of(std::size_t k) {
  static const char* const kStems[] = {"a", "ab", "Z", "b c", "\xc3\xa9", "null"};
  if (k < std::size(kStems)) return kStems[k];
  return "e" + std::to_string(k);
}

ARL::TransactionList make_transactions(std::mt19937& engine, std::size_t n,
                                       std::size_t vocabulary) {
  std::uniform_int_distribution<std::size_t> length(0, 8);
  std::geometric_distribution<std::size_t> skewed(4.0 / static_cast<double>(vocabulary));
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  ARL::TransactionList transactions(n);
  for (ARL::ItemList& t : transactions) {
    for (std::size_t k = length(engine); k > 0; --k) {
      // Repeats within a transaction count once in every measure.
      if (!t.empty() && chance(engine) < 0.05) {
        t.push_back(t.front());
      } else {
        t.push_back(name_of(skewed(engine) % vocabulary));
      }
    }
  }
  return transactions;
}

std::string render(const ARL::TransactionList& transactions) {
  std::string text;
  for (const ARL::ItemList& t : transactions) {
    for (std::size_t i = 0; i < t.size(); ++i) text += (i ? "," : "") + t[i];
    text += '\n';
  }
  return text;
}

bool holds(const ARL::ItemList& t, const std::string& item) {
  return std::find(t.begin(), t.end(), item) != t.end();
}

struct Case {
  const char* name;
  unsigned seed;
  std::size_t transactions;
  std::size_t vocabulary;
  ARL::tagMiningParams params;
  std::size_t threads;
};

const Case kCases[] = {
    {"one slice", 1, 700, 20, {}, 1},
    {"several slices, the last short", 2, 3500, 30, {}, 3},
    {"small slices", 3, 900, 15, {.support_ratio = 0.06, .slice_size = 64}, 4},
    {"high support", 4, 2000, 25, {.support_ratio = 0.2, .slice_size = 300}, 2},
    {"low support", 5, 1500, 40, {.support_ratio = 0.01, .slice_size = 500}, 2},
    {"whole dataset", 6, 2500, 30, {.support_ratio = 0.06, .slice_size = ARL::kWholeDataset}, 4},
    {"no transaction", 7, 0, 10, {}, 1},
};

// The class list of every case: one class that never occurs, one listed twice.
ARL::ItemList case_classes() {
  return {name_of(0), name_of(1), name_of(2), name_of(3), "never", name_of(1)};
}

// A case mined by the streaming run with its measures, next to the same measures counted by
// brute force over the whole dataset.
struct tagMinedCase {
  ARL::TransactionList transactions;
  std::vector<ARL::tagFpRule> rules;
  ARL::tagMeasuredRules measured;
  ARL::tagMeasuredRules counted;
};

// Returns the measures of every item of rules counted over transactions, the slices from the
// model's own cut of the dataset into slices and each slice's share of a class: the union of its
// pruned paths that hold the class.
ARL::tagMeasuredRules count_measures(const ARL::TransactionList& transactions,
                                     const std::vector<ARL::tagFpRule>& rules,
                                     const ARL::ItemList& classes,
                                     const ARL::tagMiningParams& params) {
  const std::size_t n = transactions.size();
  const std::size_t size = params.slice_size == ARL::kWholeDataset ? n : params.slice_size;
  std::vector<ARL::TransactionList> shares_paths;
  for (std::size_t begin = 0; begin < n; begin += size) {
    ARL::TransactionList slice(
        transactions.begin() + static_cast<std::ptrdiff_t>(begin),
        transactions.begin() + static_cast<std::ptrdiff_t>(std::min(n, begin + size)));
    // The whole dataset is mined in ascending order of its transactions, each in ascending order
    // of its items.
    if (params.slice_size == ARL::kWholeDataset) {
      for (ARL::ItemList& t : slice) std::sort(t.begin(), t.end());
      std::sort(slice.begin(), slice.end());
    }
    shares_paths.push_back(ARL::fp_extract_prefix_paths(slice, classes, params.support_ratio));
  }
  const auto holding = [&](const auto& holds_it) {
    return static_cast<std::uint64_t>(
        std::count_if(transactions.begin(), transactions.end(), holds_it));
  };
  ARL::tagMeasuredRules counted;
  counted.transactions = n;
  counted.slice_count = shares_paths.size();
  for (const ARL::tagFpRule& rule : rules) {
    const std::string& cls = rule.item;
    ARL::tagMeasuredRule& out = counted.rules.emplace_back();
    out.class_name = cls;
    const auto class_count =
        static_cast<double>(holding([&](const ARL::ItemList& t) { return holds(t, cls); }));
    for (const std::string& item : rule.items) {
      ARL::tagItemMeasure& m = out.items.emplace_back();
      m.item = item;
      m.count = holding([&](const ARL::ItemList& t) { return holds(t, cls) && holds(t, item); });
      const auto item_count =
          static_cast<double>(holding([&](const ARL::ItemList& t) { return holds(t, item); }));
      for (const ARL::TransactionList& paths : shares_paths) {
        m.slices += std::any_of(paths.begin(), paths.end(), [&](const ARL::ItemList& path) {
          return holds(path, cls) && holds(path, item);
        });
      }
      const auto both = static_cast<double>(m.count);
      const auto all = static_cast<double>(n);
      m.support = both / all;
      m.confidence = both / class_count;
      m.lift = (both / class_count) / (item_count / all);
      m.class_count = static_cast<std::uint64_t>(class_count);
      m.item_count = static_cast<std::uint64_t>(item_count);
      m.class_given_item = both / item_count;
      m.leverage = both / all - (class_count / all) * (item_count / all);
      m.conviction = both == class_count ? std::numeric_limits<double>::infinity()
                                         : (1 - item_count / all) / (1 - both / class_count);
    }
  }
  return counted;
}

tagMinedCase mine_case(const Case& c) {
  tagMinedCase mined;
  std::mt19937 engine(c.seed);
  mined.transactions = make_transactions(engine, c.transactions, c.vocabulary);
  const ARL::ItemList classes = case_classes();
  const std::string text = render(mined.transactions);

  std::size_t at = 0;
  const ARL::BlockReader reader = [&](std::span<char> buffer, std::size_t& got) {
    got = std::min(buffer.size(), text.size() - at);
    std::copy_n(text.data() + at, got, buffer.data());
    at += got;
    return status_ok();
  };
  ARL::tagStreamOptions options;
  options.block_size = 997;
  options.threads = c.threads;
  options.mining = c.params;
  options.measures = true;
  ARL::tagStreamResult result;
  EXPECT_TRUE(ARL::fp_stream_mine(reader, classes, options, result).ok);
  mined.rules = ARL::fp_fold_rules(result.fold, classes);
  mined.measured = ARL::fp_measure_rules(result.measures, mined.rules);
  mined.counted = count_measures(as_sets(mined.transactions), mined.rules, classes, c.params);
  return mined;
}

TEST(MeasureFold, EveryMeasureMatchesABruteForceCount) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const tagMinedCase mined = mine_case(c);
    const std::vector<ARL::tagFpRule>& rules = mined.rules;
    EXPECT_EQ(rules.size() == 0, c.transactions == 0);
    // The in-memory twin takes the same thresholds and gives the same rules; it mines the whole
    // dataset's lines as written, so it is given each with its items in order, as the run mines
    // them whatever their order.
    ARL::TransactionList sets = as_sets(mined.transactions);
    if (c.params.slice_size == ARL::kWholeDataset) {
      for (ARL::ItemList& t : sets) std::sort(t.begin(), t.end());
    }
    const std::vector<ARL::tagFpRule> in_memory = ARL::fp_growth(sets, case_classes(), c.params);
    ASSERT_EQ(in_memory.size(), rules.size());
    for (std::size_t r = 0; r < rules.size(); ++r) {
      EXPECT_EQ(in_memory[r].item, rules[r].item);
      EXPECT_EQ(in_memory[r].items, rules[r].items);
    }
    const ARL::tagMeasuredRules& measured = mined.measured;
    const ARL::tagMeasuredRules& counted = mined.counted;
    EXPECT_EQ(measured.transactions, mined.transactions.size());
    EXPECT_EQ(measured.slice_count, counted.slice_count);

    ASSERT_EQ(measured.rules.size(), rules.size());
    for (std::size_t r = 0; r < rules.size(); ++r) {
      ASSERT_EQ(measured.rules[r].class_name, rules[r].item);
      ASSERT_EQ(measured.rules[r].items.size(), rules[r].items.size());
      for (std::size_t i = 0; i < rules[r].items.size(); ++i) {
        const ARL::tagItemMeasure& m = measured.rules[r].items[i];
        const ARL::tagItemMeasure& want = counted.rules[r].items[i];
        SCOPED_TRACE(rules[r].item + " => " + rules[r].items[i]);
        EXPECT_EQ(m.item, rules[r].items[i]);
        EXPECT_EQ(m.count, want.count);
        EXPECT_DOUBLE_EQ(m.support, want.support);
        EXPECT_DOUBLE_EQ(m.confidence, want.confidence);
        EXPECT_DOUBLE_EQ(m.lift, want.lift);
        EXPECT_EQ(m.slices, want.slices);
        EXPECT_EQ(m.class_count, want.class_count);
        EXPECT_EQ(m.item_count, want.item_count);
        EXPECT_DOUBLE_EQ(m.class_given_item, want.class_given_item);
        // The model subtracts rounded products; the run, the exact integers.
        EXPECT_NEAR(m.leverage, want.leverage, 1e-15);
        if (std::isinf(want.conviction)) {
          EXPECT_EQ(m.conviction, want.conviction);
        } else {
          EXPECT_NEAR(m.conviction, want.conviction, 1e-12 * want.conviction);
        }
      }
    }
  }
}

// A decimal bound of few places, such as "1.5".
ARL::tagDecimal bound(std::string_view text) {
  ARL::tagDecimal d;
  EXPECT_TRUE(ARL::read_decimal(text, 0, d)) << text;
  return d;
}

// Whether a / b (0 when b is 0) is at least d, d written as the whole number of its digits over a
// power of ten.
bool at_least(ARL::tagRatioTerm a, ARL::tagRatioTerm b, const ARL::tagDecimal& d) {
  if (d.digits.empty()) return true;
  if (b == 0) return false;
  ARL::tagRatioTerm digits = 0;
  for (const char c : d.digits) digits = digits * 10 + static_cast<unsigned>(c - '0');
  ARL::tagRatioTerm scale = 1;
  for (auto k = static_cast<std::int64_t>(d.digits.size()) - d.exponent; k > 0; --k) scale *= 10;
  return a * scale >= digits * b;
}

// Returns the items of rule that filters keep, by their definition: the class; every other item
// at no bound's wrong side; of those, with a top, the items that fewer than top others outrank
// (a higher lift, or the same lift earlier in the rule).
ARL::ItemList kept_items(const ARL::tagMeasuredRule& rule, const ARL::tagRuleFilters& filters,
                         std::uint64_t n) {
  const auto passes = [&](const ARL::tagItemMeasure& m) {
    return m.item != rule.class_name &&
           at_least(ARL::tagRatioTerm{m.count} * n, ARL::tagRatioTerm{m.class_count} * m.item_count,
                    filters.min_lift) &&
           at_least(m.count, m.class_count, filters.min_confidence) &&
           !(m.count < filters.min_count) && !(m.slices < filters.min_slices);
  };
  ARL::ItemList kept;
  for (std::size_t i = 0; i < rule.items.size(); ++i) {
    const ARL::tagItemMeasure& m = rule.items[i];
    if (m.item == rule.class_name) {
      kept.push_back(m.item);
      continue;
    }
    if (!passes(m)) continue;
    std::size_t ahead = 0;
    for (std::size_t k = 0; k < rule.items.size(); ++k) {
      const ARL::tagItemMeasure& o = rule.items[k];
      // Lifts of one rule compare as count / item_count, exactly: the class and the
      // transactions are the same.
      const auto o_lift = static_cast<long double>(o.count) * m.item_count;
      const auto m_lift = static_cast<long double>(m.count) * o.item_count;
      if (passes(o) && (o_lift > m_lift || (o_lift == m_lift && k < i))) ++ahead;
    }
    if (filters.top == 0 || ahead < filters.top) kept.push_back(m.item);
  }
  return kept;
}

TEST(RuleFilters, KeepWhatTheBruteForceMeasuresAllow) {
  struct Filter {
    const char* name;
    ARL::tagRuleFilters filters;
  };
  const Filter filters[] = {
      {"none", {}},
      {"lift", {.min_lift = bound("1")}},
      {"high lift", {.min_lift = bound("1.5")}},
      {"confidence", {.min_confidence = bound("0.3")}},
      {"the whole confidence", {.min_confidence = bound("1")}},
      {"count", {.min_count = 40}},
      {"slices", {.min_slices = 2}},
      {"top", {.top = 2}},
      {"top one", {.top = 1}},
      {"all bounds and a top",
       {.min_lift = bound("0.9"),
        .min_confidence = bound("0.05"),
        .min_count = 5,
        .min_slices = 1,
        .top = 3}},
  };
  std::vector<tagMinedCase> cases;
  for (const Case& c : kCases) cases.push_back(mine_case(c));
  for (const Filter& f : filters) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(ARL::fp_filters_drop(f.filters), std::string_view(f.name) != "none");
    // Over all cases, every filter but none drops some item: the cases try each bound.
    std::size_t dropped = 0;
    for (std::size_t k = 0; k < cases.size(); ++k) {
      SCOPED_TRACE(kCases[k].name);
      const tagMinedCase& mined = cases[k];
      const ARL::tagMeasuredRules kept = ARL::fp_filter_rules(mined.measured, f.filters);
      EXPECT_EQ(kept.transactions, mined.measured.transactions);
      EXPECT_EQ(kept.slice_count, mined.measured.slice_count);
      ASSERT_EQ(kept.rules.size(), mined.counted.rules.size());
      for (std::size_t r = 0; r < kept.rules.size(); ++r) {
        EXPECT_EQ(kept.rules[r].class_name, mined.counted.rules[r].class_name);
        ARL::ItemList names;
        for (const ARL::tagItemMeasure& m : kept.rules[r].items) names.push_back(m.item);
        EXPECT_EQ(names,
                  kept_items(mined.counted.rules[r], f.filters, mined.measured.transactions));
        // The class stays whatever the bounds.
        EXPECT_TRUE(holds(names, kept.rules[r].class_name));
        dropped += mined.measured.rules[r].items.size() - names.size();
      }
    }
    EXPECT_EQ(dropped > 0, std::string_view(f.name) != "none");
  }
}

TEST(MeasureFold, TheSameOnEveryThreadCountAndBlockSize) {
  std::mt19937 engine(11);
  const ARL::TransactionList transactions = make_transactions(engine, 4100, 30);
  const ARL::ItemList classes = {name_of(0), name_of(1), name_of(2), name_of(3)};
  const std::string text = render(transactions);
  std::vector<ARL::tagMeasuredRules> runs;
  for (const auto& [threads, block] : {std::pair{1, 1 << 20}, {2, 61}, {4, 4096}}) {
    std::size_t at = 0;
    const ARL::BlockReader reader = [&](std::span<char> buffer, std::size_t& got) {
      got = std::min(buffer.size(), text.size() - at);
      std::copy_n(text.data() + at, got, buffer.data());
      at += got;
      return status_ok();
    };
    ARL::tagStreamOptions options;
    options.block_size = static_cast<std::size_t>(block);
    options.threads = static_cast<std::size_t>(threads);
    options.measures = true;
    ARL::tagStreamResult result;
    ASSERT_TRUE(ARL::fp_stream_mine(reader, classes, options, result).ok);
    runs.push_back(
        ARL::fp_measure_rules(result.measures, ARL::fp_fold_rules(result.fold, classes)));
  }
  for (const ARL::tagMeasuredRules& run : runs) {
    ASSERT_EQ(run.rules.size(), runs[0].rules.size());
    for (std::size_t r = 0; r < run.rules.size(); ++r) {
      ASSERT_EQ(run.rules[r].items.size(), runs[0].rules[r].items.size());
      for (std::size_t i = 0; i < run.rules[r].items.size(); ++i) {
        EXPECT_EQ(run.rules[r].items[i].count, runs[0].rules[r].items[i].count);
        EXPECT_EQ(run.rules[r].items[i].slices, runs[0].rules[r].items[i].slices);
        EXPECT_EQ(run.rules[r].items[i].lift, runs[0].rules[r].items[i].lift);
      }
    }
  }
}

}  // namespace
