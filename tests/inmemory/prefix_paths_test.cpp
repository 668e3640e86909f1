#include "miner/inmemory/prefix_paths.h"

#include <gtest/gtest.h>

namespace {

// Returns count copies of transaction.
ARL::TransactionList repeat(std::size_t count, const ARL::ItemList& transaction) {
  return ARL::TransactionList(count, transaction);
}

ARL::TransactionList concat(std::initializer_list<ARL::TransactionList> parts) {
  ARL::TransactionList all;
  for (const ARL::TransactionList& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(PrefixPaths, OnePrunedPathPerItemInSupportOrder) {
  struct Case {
    const char* name;
    ARL::TransactionList transactions;
    ARL::ItemList classes;
    ARL::TransactionList paths;
  };
  const Case cases[] = {
      {"no transactions", {}, {"m"}, {}},
      {"only empty transactions", {{}, {}}, {"m"}, {}},
      // Supports a 3, m 3, b 1; at node 2 (a) the parent m outweighs the other a, so the walk
      // climbs.
      {"class example",
       {{"m", "a"}, {"m", "a"}, {"m", "b"}, {"a"}},
       {"m"},
       {{"a", "m"}, {"m"}, {"b", "m"}}},
      // From node 1 (a) the root's count 0 is below the other a's count, so the walk steps
      // sideways to node 4 and climbs from there to z.
      {"sideways example",
       {{"a", "b"}, {"z", "a"}, {"z"}, {"z"}},
       {},
       {{"z"}, {"a", "z"}, {"b", "a", "z"}}},
      // 50 transactions bound the test at 3.0: y with 4 stays, x with 3 leaves.
      {"bound of fifty",
       concat({repeat(3, {"c", "x"}), repeat(4, {"c", "y"}), repeat(43, {"c"})}),
       {"c"},
       {{"c"}, {"y", "c"}, {"c"}}},
      {"class kept below the bound", concat({{{"c"}}, repeat(49, {"x"})}), {"c"}, {{"x"}, {"c"}}},
      // The walk from a circles between the two a nodes and ends where it has been before.
      // [a, a] holds two elements of the candidate [a], one more than it has, so it does not count.
      {"repeated item ends", {{"a", "a"}}, {}, {{}}},
      {"repeated class ends", {{"a", "a"}}, {"a"}, {{"a"}}},
      // 17 transactions bound the test at 1.02. [a, a] holds as many elements of the candidate
      // [a, b] as it has, so it counts with [a, b] and b survives with a support of 2.
      {"repeat counts for a longer candidate",
       concat({{{"a", "b"}, {"a", "a"}}, repeat(15, {"c"})}),
       {"a"},
       {{"c"}, {"a"}, {"b", "a"}}},
      {"item spelled null", {{"null"}, {"a"}}, {}, {{"a"}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ARL::fp_extract_prefix_paths(c.transactions, c.classes), c.paths);
  }
}

}  // namespace
