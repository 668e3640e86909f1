// Holds the measures of the streaming run to a brute-force count over the whole dataset on seeded
// random datasets: every item of every rule, on several slice sizes, support ratios and teams.

#include "miner/fold/measure_fold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "miner/fold/share_fold.h"
#include "miner/inmemory/prefix_paths.h"
#include "miner/inmemory/rule_mining.h"
#include "miner/pipeline/stream_run.h"

namespace {

std::string name_of(std::size_t k) {
  static const char* const kStems[] = {"a", "ab", "Z", "b c", "\xc3\xa9", "null"};
  if (k < std::size(kStems)) return kStems[k];
  return "e" + std::to_string(k);
}

TransactionList make_transactions(std::mt19937& engine, std::size_t n, std::size_t vocabulary) {
  std::uniform_int_distribution<std::size_t> length(0, 8);
  std::geometric_distribution<std::size_t> skewed(4.0 / static_cast<double>(vocabulary));
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  TransactionList transactions(n);
  for (ItemList& t : transactions) {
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

std::string render(const TransactionList& transactions) {
  std::string text;
  for (const ItemList& t : transactions) {
    for (std::size_t i = 0; i < t.size(); ++i) text += (i ? "," : "") + t[i];
    text += '\n';
  }
  return text;
}

bool holds(const ItemList& t, const std::string& item) {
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

TEST(MeasureFold, EveryMeasureMatchesABruteForceCount) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::mt19937 engine(c.seed);
    const TransactionList transactions = make_transactions(engine, c.transactions, c.vocabulary);
    const ItemList classes = {name_of(0), name_of(1), name_of(2), name_of(3), "never", name_of(1)};
    const std::string text = render(transactions);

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
    ASSERT_TRUE(ARL::fp_stream_mine(reader, classes, options, result).ok);
    const std::vector<tagFpRule> rules = ARL::fp_fold_rules(result.fold, classes);
    EXPECT_EQ(rules.size() == 0, c.transactions == 0);
    // The in-memory twin takes the same thresholds and gives the same rules.
    const std::vector<tagFpRule> in_memory = ARL::fp_growth(transactions, classes, c.params);
    ASSERT_EQ(in_memory.size(), rules.size());
    for (std::size_t r = 0; r < rules.size(); ++r) {
      EXPECT_EQ(in_memory[r].item, rules[r].item);
      EXPECT_EQ(in_memory[r].items, rules[r].items);
    }
    const ARL::tagMeasuredRules measured = ARL::fp_measure_rules(result.measures, rules);

    // The slices as the model cuts them, and each slice's share of a class: the union of its
    // pruned paths that hold the class.
    const std::size_t n = transactions.size();
    const std::size_t size = c.params.slice_size == ARL::kWholeDataset ? n : c.params.slice_size;
    std::vector<TransactionList> shares_paths;
    for (std::size_t begin = 0; begin < n; begin += size) {
      TransactionList slice(
          transactions.begin() + static_cast<std::ptrdiff_t>(begin),
          transactions.begin() + static_cast<std::ptrdiff_t>(std::min(n, begin + size)));
      // The whole dataset is mined in ascending order of its transactions.
      if (c.params.slice_size == ARL::kWholeDataset) std::sort(slice.begin(), slice.end());
      shares_paths.push_back(ARL::fp_extract_prefix_paths(slice, classes, c.params.support_ratio));
    }
    EXPECT_EQ(measured.transactions, n);
    EXPECT_EQ(measured.slice_count, shares_paths.size());

    ASSERT_EQ(measured.rules.size(), rules.size());
    for (std::size_t r = 0; r < rules.size(); ++r) {
      const std::string& cls = rules[r].item;
      ASSERT_EQ(measured.rules[r].class_name, cls);
      ASSERT_EQ(measured.rules[r].items.size(), rules[r].items.size());
      const auto class_count =
          static_cast<double>(std::count_if(transactions.begin(), transactions.end(),
                                            [&](const ItemList& t) { return holds(t, cls); }));
      for (std::size_t i = 0; i < rules[r].items.size(); ++i) {
        const std::string& item = rules[r].items[i];
        const ARL::tagItemMeasure& m = measured.rules[r].items[i];
        SCOPED_TRACE(cls + " => " + item);
        EXPECT_EQ(m.item, item);
        const auto both = static_cast<std::uint64_t>(
            std::count_if(transactions.begin(), transactions.end(),
                          [&](const ItemList& t) { return holds(t, cls) && holds(t, item); }));
        const auto item_count =
            static_cast<double>(std::count_if(transactions.begin(), transactions.end(),
                                              [&](const ItemList& t) { return holds(t, item); }));
        std::uint64_t slices = 0;
        for (const TransactionList& paths : shares_paths) {
          slices += std::any_of(paths.begin(), paths.end(), [&](const ItemList& path) {
            return holds(path, cls) && holds(path, item);
          });
        }
        EXPECT_EQ(m.count, both);
        EXPECT_DOUBLE_EQ(m.support, static_cast<double>(both) / static_cast<double>(n));
        EXPECT_DOUBLE_EQ(m.confidence, static_cast<double>(both) / class_count);
        EXPECT_DOUBLE_EQ(m.lift, (static_cast<double>(both) / class_count) /
                                     (item_count / static_cast<double>(n)));
        EXPECT_EQ(m.slices, slices);
      }
    }
  }
}

TEST(MeasureFold, TheSameOnEveryThreadCountAndBlockSize) {
  std::mt19937 engine(11);
  const TransactionList transactions = make_transactions(engine, 4100, 30);
  const ItemList classes = {name_of(0), name_of(1), name_of(2), name_of(3)};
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
