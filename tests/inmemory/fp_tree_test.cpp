/*
 * Compares prefix trees built from small transaction lists with trees written out by hand, then
 * tests the helpers that the building rests on. Nodes are identified by their index in creation
 * order, with the root at 0, so a change in that order fails the tests even if the tree has the
 * same shape. A prefix list goes along with the tree and maps each recorded beginning of a
 * transaction to the node where it ends.
 */
#include "miner/inmemory/fp_tree.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ARL::kNoParent;

// A node as the tests spell it: count, item, links.
struct tagNodeSpec {
  std::uint64_t count;
  std::string item;
  // The parent's index comes first, then the index of a later node with the same item if there is
  // one. In the tree of {a, b} and {b}, node 2 has links {1, 3}: its parent is node 1 and the
  // other b is node 3.
  std::vector<std::uint64_t> links;
};

// Leaves children unchecked; ChildrenFollowCreationOrder looks at those. The size assertion ends
// only this helper, which keeps the loop within both lists while the calling test goes on.
void expect_tree(const ARL::FpTree& tree, const std::vector<tagNodeSpec>& expected) {
  ASSERT_EQ(tree.size(), expected.size());
  for (std::size_t i = 0; i < tree.size(); ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    EXPECT_EQ(tree[i].count, expected[i].count);
    EXPECT_EQ(tree[i].item, expected[i].item);
    EXPECT_EQ(tree[i].links, expected[i].links);
  }
}

const tagNodeSpec kRoot = {0, "null", {kNoParent}};

TEST(FpTree, BuildsTheWorkedTreesNodeByNode) {
  struct Case {
    const char* name;
    ARL::TransactionList transactions;
    std::vector<tagNodeSpec> nodes;
  };
  // In the sideways example {a, b} makes nodes 1 and 2. {z, a} shares no beginning with it, so it
  // makes z as node 3 and a second a as node 4, to which node 1 then links. The two {z} that
  // follow make no node and raise node 3 to a count of 3.
  const Case cases[] = {
      {"shared prefix raises counts",
       {{"a", "b"}, {"a", "d"}, {"a", "b"}},
       {kRoot, {3, "a", {0}}, {2, "b", {1}}, {1, "d", {1}}}},
      {"same item in two branches",
       {{"a", "b"}, {"b"}},
       {kRoot, {1, "a", {0}}, {1, "b", {1, 3}}, {1, "b", {0}}}},
      {"beginning of an earlier one", {{"a", "b"}, {"a"}}, {kRoot, {2, "a", {0}}, {1, "b", {1}}}},
      {"duplicate of a non-neighbour",
       {{"x"}, {"y"}, {"x"}},
       {kRoot, {2, "x", {0}}, {1, "y", {0}}}},
      {"duplicate of the neighbour", {{"x"}, {"x"}}, {kRoot, {2, "x", {0}}}},
      {"empty transactions", {{}, {}, {}}, {kRoot}},
      {"no transactions", {}, {kRoot}},
      {"empty first then items", {{}, {"a"}, {}}, {kRoot, {1, "a", {0}}}},
      {"repeated item", {{"a", "a"}}, {kRoot, {1, "a", {0, 2}}, {1, "a", {1}}}},
      {"sideways example",
       {{"a", "b"}, {"z", "a"}, {"z"}, {"z"}},
       {kRoot, {1, "a", {0, 4}}, {1, "b", {1}}, {3, "z", {0}}, {1, "a", {3}}}},
      {"class example",
       {{"m", "a"}, {"m", "a"}, {"m", "b"}, {"a"}},
       {kRoot, {3, "m", {0}}, {2, "a", {1, 4}}, {1, "b", {1}}, {1, "a", {0}}}},
      // The root's record comes first in the prefix list, so a shared beginning that is the
      // single item "null" starts at the root; a "null" node links to nothing before it.
      {"item spelled null",
       {{"null", "a"}, {"null", "b"}},
       {{0, "null", {kNoParent, 1}}, {1, "null", {0}}, {1, "a", {1}}, {1, "b", {0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_tree(ARL::fp_build_tree(c.transactions), c.nodes);
  }
}

TEST(FpTree, ChildrenFollowCreationOrder) {
  const ARL::FpTree tree = ARL::fp_build_tree({{"a", "b"}, {"a", "d"}, {"c"}});
  // Nodes 1 to 4 are a, b, d and c, so the root has a and c as children, and a has b and d.
  EXPECT_EQ(tree[0].children, (std::vector<std::uint64_t>{1, 4}));
  EXPECT_EQ(tree[1].children, (std::vector<std::uint64_t>{2, 3}));
}

TEST(FpTree, InitTreeRecordsEveryLeadingRunOfTheFirstTransaction) {
  ARL::FpTree tree;
  ARL::PrefixList prefixes;
  // The second transaction is passed in but must leave no trace: there is no node for c and no
  // record of it.
  ARL::fp_init_tree(tree, prefixes, {{"a", "b"}, {"c"}});
  expect_tree(tree, {kRoot, {1, "a", {0}}, {1, "b", {1}}});
  ASSERT_EQ(prefixes.size(), 3u);
  EXPECT_EQ(prefixes[0].node, 0u);
  EXPECT_EQ(prefixes[0].items, ARL::ItemList{"null"});
  EXPECT_EQ(prefixes[2].node, 2u);
  EXPECT_EQ(prefixes[2].items, (ARL::ItemList{"a", "b"}));
}

TEST(FpTree, UpdateCountsStopsBelowTheRoot) {
  ARL::FpTree tree = ARL::fp_build_tree({{"a", "b"}});
  // Raises node 2 and then its parent, node 1, from 1 to 2.
  ARL::fp_update_counts(2, tree);
  EXPECT_EQ(tree[0].count, 0u);
  EXPECT_EQ(tree[1].count, 2u);
  EXPECT_EQ(tree[2].count, 2u);
  ARL::fp_update_counts(0, tree);
  EXPECT_EQ(tree[1].count, 2u);
}

TEST(FpTree, SearchHelpers) {
  EXPECT_EQ(ARL::fp_get_common_prefix({"a", "b", "c"}, {"a", "b", "d"}), (ARL::ItemList{"a", "b"}));
  EXPECT_EQ(ARL::fp_get_common_prefix({"a"}, {"b"}), ARL::ItemList{});

  const ARL::TransactionList ts = {{"x"}, {"y"}, {"x"}, {"y"}};
  EXPECT_TRUE(ARL::fp_is_duplicate_trans(ts.begin(), ts.begin() + 2));
  // The neighbour just before is not searched.
  EXPECT_FALSE(ARL::fp_is_duplicate_trans(ts.begin(), ts.begin() + 1));
  EXPECT_TRUE(ARL::fp_is_duplicate_trans(ts.begin(), ts.begin() + 3));

  // The beginning {a, b} is recorded twice, for nodes 2 and 7, and the search must return the
  // earlier record.
  const ARL::PrefixList prefixes = {{0, {"null"}}, {1, {"a"}}, {2, {"a", "b"}}, {7, {"a", "b"}}};
  const ARL::ItemList ab = {"a", "b"};
  EXPECT_EQ(ARL::fp_find_prefix(prefixes.begin(), prefixes.end(), ab.begin(), ab.end()),
            prefixes.begin() + 2);
  // Recorded beginnings of a longer run do not count as a match; the whole run has to be equal.
  const ARL::ItemList abc = {"a", "b", "c"};
  EXPECT_EQ(ARL::fp_find_prefix(prefixes.begin(), prefixes.end(), abc.begin(), abc.end()),
            prefixes.end());
  // Only the items decide: node 99 is in no record yet {a} is found, while node 1 is recorded but
  // not with {b}.
  EXPECT_TRUE(ARL::fp_prefix_exists(prefixes.begin(), prefixes.end(), {99, {"a"}}));
  EXPECT_FALSE(ARL::fp_prefix_exists(prefixes.begin(), prefixes.end(), {1, {"b"}}));
}

}  // namespace
