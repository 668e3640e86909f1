/*
 * Runs tables of list pairs through the three list operations and compares the results exactly,
 * order and repeats included. union_vec keeps the order and repeats of its first list, while
 * intersect_vec and merge_vec return sorted lists without repeats.
 */
#include "miner/inmemory/item_list.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  ARL::ItemList first;
  ARL::ItemList second;
  ARL::ItemList expected;
};

TEST(ItemList, UnionVecFiltersFirstBySecond) {
  const Case cases[] = {
      {"empty first", {}, {"x"}, {}},
      {"empty second", {"x"}, {}, {}},
      {"repeats of first kept", {"x", "y", "x"}, {"x"}, {"x", "x"}},
      {"order of first kept", {"y", "x"}, {"x", "y"}, {"y", "x"}},
      {"exact bytes", {"a", "A", "a "}, {"a"}, {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utils::union_vec(c.first, c.second), c.expected);
  }
}

TEST(ItemList, IntersectVecIsSortedSymmetricDifference) {
  // In the worked example c is in both lists and drops out, leaving a, b and d. Bytes compare as
  // unsigned, so the item starting with 0xc3 comes last; as signed values it would come first.
  const Case cases[] = {
      {"both empty", {}, {}, {}},
      {"second empty", {"c", "a", "c"}, {}, {"a", "c"}},
      {"list and itself", {"b", "a"}, {"b", "a"}, {}},
      {"worked example", {"b", "a", "c"}, {"c", "d"}, {"a", "b", "d"}},
      {"repeats in one list", {"a", "a"}, {"b"}, {"a", "b"}},
      {"unsigned byte order",
       {"a", "Z", "\xc3\xa9"},
       {"10", "9"},
       {"10", "9", "Z", "a", "\xc3\xa9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utils::intersect_vec(c.first, c.second), c.expected);
  }
}

TEST(ItemList, MergeVecIsSortedUnion) {
  // An item that is the beginning of another sorts before it, so ab precedes abc.
  const Case cases[] = {
      {"both empty", {}, {}, {}},
      {"worked example", {"b", "a"}, {"a", "c"}, {"a", "b", "c"}},
      {"prefix first", {"abc", "ab"}, {"ab"}, {"ab", "abc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utils::merge_vec(c.first, c.second), c.expected);
  }
}

}  // namespace
