/*
 * Checks how items are counted and ranked over transactions, and how such a ranking then reorders
 * each transaction. The second test writes its support lists by hand, so it does not depend on the
 * counting tested by the first.
 */
#include "miner/mining/support.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using ARL::SupportList;

// Turns the records into pairs that EXPECT_EQ can compare and print. The order is kept, so the
// ranking is checked along with the counts.
std::vector<std::pair<std::uint64_t, std::string>> flatten(const SupportList& supports) {
  std::vector<std::pair<std::uint64_t, std::string>> out;
  for (const ARL::tagFpSuppCount& r : supports) out.emplace_back(r.count, r.item);
  return out;
}

TEST(Support, CountsEveryOccurrenceAndRanksHighestFirst) {
  struct Case {
    const char* name;
    ARL::ItemList items;
    ARL::TransactionList transactions;
    std::vector<std::pair<std::uint64_t, std::string>> expected;
  };
  // Only listed items are counted, and a listed item that never occurs stays with 0. In the last
  // row q is asked for first, but its 0 ranks it behind x with 1.
  const Case cases[] = {
      {"no items", {}, {{"x"}}, {}},
      {"no transactions", {"a", "b"}, {}, {{0, "a"}, {0, "b"}}},
      {"falling support",
       {"x", "y", "z"},
       {{"z"}, {"y", "z"}, {"x", "y", "z"}},
       {{3, "z"}, {2, "y"}, {1, "x"}}},
      // A repeat within a transaction counts twice; equal counts keep the order of items.
      {"repeats and ties", {"x", "y"}, {{"x", "y", "x"}, {"y"}, {}}, {{2, "x"}, {2, "y"}}},
      {"absent item", {"q", "x"}, {{"x"}}, {{1, "x"}, {0, "q"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(flatten(ARL::fp_get_supp_count(c.items, c.transactions)), c.expected);
  }
}

TEST(Support, ConvertStreamPutsClassesFirstThenSupportOrder) {
  const SupportList zyx = {{3, "z"}, {2, "y"}, {1, "x"}};
  struct Case {
    const char* name;
    SupportList supports;
    ARL::ItemList classes;
    ARL::TransactionList transactions;
    ARL::TransactionList expected;
  };
  // In the last row b and a both have support 2 and the class list names b first, so they lead,
  // then c with 1; p comes last despite its 5, being no class. Repeats go behind the ranked first
  // occurrences: x, y, x with y ranked higher becomes y, x and then the second x.
  const Case cases[] = {
      {"class moves to front", zyx, {"y"}, {{"x", "y", "z"}}, {{"y", "z", "x"}}},
      {"no classes", zyx, {}, {{"x", "y", "z"}, {"y", "x"}}, {{"z", "y", "x"}, {"y", "x"}}},
      {"class listed twice", zyx, {"y", "y"}, {{"x", "y", "z"}}, {{"y", "z", "x"}}},
      {"absent class", zyx, {"q"}, {{"x", "z"}}, {{"z", "x"}}},
      {"repeat stays in the tail", {{2, "x"}, {1, "y"}}, {}, {{"x", "y", "x"}}, {{"x", "y", "x"}}},
      {"repeat after reordering", {{2, "y"}, {1, "x"}}, {}, {{"x", "y", "x"}}, {{"y", "x", "x"}}},
      {"empty transaction", zyx, {"y"}, {{}, {"x"}}, {{}, {"x"}}},
      // Classes rank by their own support, ties in class-list order.
      {"class ties",
       {{5, "p"}, {2, "a"}, {2, "b"}, {1, "c"}},
       {"c", "b", "a"},
       {{"p", "a", "b", "c"}},
       {{"b", "a", "c", "p"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reordering happens in place, so it works on a copy of the constant row.
    ARL::TransactionList transactions = c.transactions;
    ARL::fp_convert_stream(c.supports, transactions, c.classes);
    EXPECT_EQ(transactions, c.expected);
  }
}

}  // namespace
