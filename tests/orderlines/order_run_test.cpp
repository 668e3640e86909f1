// Order lines whose names a basket file cannot hold (the delimiter, quotes, line ends) give the
// rules that in-memory mining gives for their transactions, grouped or streamed.

#include "miner/orderlines/order_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "miner/fold/share_fold.h"
#include "miner/inmemory/rule_mining.h"
#include "tests/testutil/temp_dir.h"

namespace {

// The first six numbers give the awkward names and the rest plain ones, so name_of(20) is the
// "n20" used as a class below.
std::string name_of(std::size_t k) {
  static const char* const kOdd[] = {"SET OF 3 CAKE TINS, PANTRY DESIGN",
                                     "LETTER \"E\" BLING",
                                     "two\nlines",
                                     "cr\r\nlf",
                                     "\"",
                                     ","};
  if (k < std::size(kOdd)) return kOdd[k];
  return "n" + std::to_string(k);
}

// Quotes every field and doubles the quotes inside, so that a name of a single quote is written as
// four of them.
std::string csv_field(const std::string& value) {
  std::string out = "\"";
  for (const char ch : value) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

TEST(OrderRun, NamesWithDelimitersQuotesAndLineEndsGiveTheRulesOfTheirTransactions) {
  std::mt19937 engine(13);
  // Favours small numbers, which are the awkward names, so that they are frequent enough to meet
  // in rules.
  std::geometric_distribution<std::size_t> skewed(0.15);
  TransactionList transactions(2300);
  const ItemList classes = {"n20", "SET OF 3 CAKE TINS, PANTRY DESIGN", "two\nlines", ","};
  // Rows in a scattered order that keeps each transaction's first row in order: the key of row
  // r belongs to transaction r / 3 or to one of the few before it that still has rows.
  std::string adjacent = "\xef\xbb\xbfitem,member,day\r\n";
  std::vector<std::vector<std::string>> rows_of(transactions.size());
  for (std::size_t t = 0; t < transactions.size(); ++t) {
    for (auto n = 1 + engine() % 6; n > 0; --n) {
      transactions[t].push_back(name_of(skewed(engine) % 30));
      // Member and day together name the transaction, and neither does alone: 11 and 100 share
      // member 11 but have days "d 0" and "d 1". Grouping by one column would merge them.
      rows_of[t].push_back(csv_field(transactions[t].back()) + "," + std::to_string(t % 89) + "," +
                           csv_field("d " + std::to_string(t / 89)) + "\r\n");
      adjacent += rows_of[t].back();
    }
  }
  std::string scattered = "item,member,day\n";
  std::vector<std::size_t> open;
  std::vector<std::size_t> next_row(transactions.size(), 0);
  // Writes the first rows in the order of t, since grouping hands transactions out in the order
  // their keys first appear. Between them come further rows of the open transactions, those with
  // rows left to write.
  for (std::size_t t = 0; t < transactions.size() || !open.empty();) {
    if (t < transactions.size() && (open.size() < 10 || engine() % 2 == 0)) {
      scattered += rows_of[t][next_row[t]++];
      // A transaction with a single row never becomes open, so a pick below always finds a row
      // left.
      if (next_row[t] < rows_of[t].size()) open.push_back(t);
      ++t;
      continue;
    }
    // Never divides by zero: with nothing open, the branch above starts a new transaction, and
    // when none is left to start the loop ends.
    const std::size_t pick = engine() % open.size();
    const std::size_t u = open[pick];
    scattered += rows_of[u][next_row[u]++];
    if (next_row[u] == rows_of[u].size())
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  const tagTempDir dir;
  const std::string adjacent_file = dir.write("adjacent.csv", adjacent).string();
  const std::string scattered_file = dir.write("scattered.csv", scattered).string();
  const std::vector<tagFpRule> want = ARL::fp_growth(transactions, classes);
  const auto odd = [](const std::string& name) {
    return name.find_first_of(",\"\n") != std::string::npos;
  };
  // Makes sure the comparison means something: at least one expected rule must hold two or more
  // awkward names.
  ASSERT_TRUE(std::any_of(want.begin(), want.end(), [&](const tagFpRule& rule) {
    return std::count_if(rule.items.begin(), rule.items.end(), odd) > 1;
  }));

  tagOrderColumns columns;
  columns.item = "item";
  columns.transaction = {"member", "day"};
  for (const bool sorted : {false, true}) {
    for (const std::string& file : {adjacent_file, scattered_file}) {
      // The scattered file brings keys back after other keys, which the sorted mode refuses, so
      // three combinations remain.
      if (sorted && file == scattered_file) continue;
      SCOPED_TRACE(file + (sorted ? ", --sorted" : ""));
      columns.sorted = sorted;
      ARL::tagStreamOptions options;
      options.threads = 2;
      ARL::tagStreamResult result;
      const tagStatus status =
          ARL::fp_stream_mine_order_file(file, columns, classes, options, result);
      ASSERT_TRUE(status.ok) << status.message;
      EXPECT_EQ(result.transaction_count, transactions.size());
      const std::vector<tagFpRule> got = ARL::fp_fold_rules(result.fold, classes);
      // Stops on a different count, as the loop below indexes both lists. Rules are compared
      // position by position, so their order must agree too.
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].item, want[i].item);
        EXPECT_EQ(got[i].items, want[i].items);
      }
    }
  }
}

// The failure must arrive as a status whose message names the file and ends with the system's own
// text for a missing file.
TEST(OrderRun, AMissingFileFailsAsBasketFilesDo) {
  tagOrderColumns columns;
  columns.item = "1";
  ARL::tagStreamResult result;
  const tagStatus status =
      ARL::fp_stream_mine_order_file("no-such.csv", columns, {"a", "b"}, {}, result);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.message, "cannot read 'no-such.csv': No such file or directory");
}

}  // namespace
