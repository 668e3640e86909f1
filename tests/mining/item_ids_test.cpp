#include "miner/mining/item_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "miner/mining/basket_sets.h"

namespace {

std::vector<std::string> names_of(const ARL::tagItemIds& ids) {
  return std::vector<std::string>(ids.names.begin(), ids.names.end());
}

TEST(ItemIds, IdsFollowItemOrderAndKeepEveryOccurrence) {
  struct Case {
    const char* name;
    ARL::TransactionList transactions;
    std::vector<std::string> names;
    std::vector<std::vector<std::uint32_t>> ids;
    std::uint32_t null_id;
    // No transaction holds an item twice.
    bool repeat_free;
  };
  const Case cases[] = {
      {"no transactions", {}, {}, {}, ARL::kNoId, true},
      {"empty transactions", {{}, {}}, {}, {{}, {}}, ARL::kNoId, true},
      // Unsigned byte order: Z before a, 10 before 9, ab before abc.
      {"byte order",
       {{"abc", "9", "Z"}, {"a", "10", "ab"}},
       {"10", "9", "Z", "a", "ab", "abc"},
       {{5, 1, 2}, {3, 0, 4}},
       ARL::kNoId,
       true},
      // Names are told apart by their words: lengths around 4, 8 and 16 bytes, the same first
      // and last bytes, and long names that differ only past their 16th byte.
      {"names of every length class",
       {{"abcdefghijklmnopq", "abcdefghijklmnopr", "abcdefgh", "abcdXfgh", "abc"},
        {"abcdefghijklmnopr", "abcdefghijklmnop", "abcdefghijklmnopq", "abcd", "abcde", "abc"}},
       {"abc", "abcd", "abcdXfgh", "abcde", "abcdefgh", "abcdefghijklmnop", "abcdefghijklmnopq",
        "abcdefghijklmnopr"},
       {{6, 7, 4, 2, 0}, {7, 5, 6, 1, 3, 0}},
       ARL::kNoId,
       true},
      // Names alike in their first 8 bytes, zero bytes within them included, still sort byte
      // by byte: a proper prefix first.
      {"names alike in their first bytes",
       {{"abcdefghij", std::string("a\0", 2), "abcdefgh"},
        {"abcdefghi", "a", std::string("abcdefgh\0", 9)}},
       {"a", std::string("a\0", 2), "abcdefgh", std::string("abcdefgh\0", 9), "abcdefghi",
        "abcdefghij"},
       {{5, 1, 2}, {4, 0, 3}},
       ARL::kNoId,
       true},
      {"repeats and null",
       {{"x", "null", "x"}, {}, {"null"}},
       {"null", "x"},
       {{1, 0, 1}, {}, {0}},
       0,
       false},
      // An item again in the next transaction is no repeat; one in the last transaction is.
      {"items again in later transactions",
       {{"b", "a"}, {"a", "b"}, {"a"}},
       {"a", "b"},
       {{1, 0}, {0, 1}, {0}},
       ARL::kNoId,
       true},
      {"a repeat in the last transaction",
       {{"b", "a"}, {"a", "b", "a"}},
       {"a", "b"},
       {{1, 0}, {0, 1, 0}},
       ARL::kNoId,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ARL::tagItemIds ids = ARL::intern_items(c.transactions);
    EXPECT_EQ(names_of(ids), c.names);
    ASSERT_EQ(ids.transaction_count(), c.ids.size());
    for (std::size_t j = 0; j < c.ids.size(); ++j) {
      const auto t = ids.transaction(j);
      EXPECT_EQ(std::vector<std::uint32_t>(t.begin(), t.end()), c.ids[j]) << "transaction " << j;
    }
    EXPECT_EQ(ids.null_id, c.null_id);
    for (std::uint32_t id = 0; id < ids.names.size(); ++id)
      EXPECT_EQ(ARL::find_id(ids, ids.names[id]), id);
    EXPECT_EQ(ARL::find_id(ids, "not there"), ARL::kNoId);
    EXPECT_EQ(ids.repeat_free, c.repeat_free);
  }
}

// Dropping the repeats keeps each item's first occurrence and marks the ids repeat free, after
// which a second drop reads nothing and changes nothing.
TEST(ItemIds, DroppingRepeatsMakesSets) {
  ARL::tagItemIds ids = ARL::intern_items(ARL::TransactionList{{"x", "y", "x", "x"}, {"y", "y"}});
  ASSERT_FALSE(ids.repeat_free);
  EXPECT_EQ(ARL::fp_drop_repeated_items(ids), 3u);
  EXPECT_TRUE(ids.repeat_free);
  const std::vector<std::uint32_t> sets = {0, 1, 1};
  EXPECT_EQ(ids.items, sets);
  EXPECT_EQ(ids.starts, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(ARL::fp_drop_repeated_items(ids), 0u);
  EXPECT_EQ(ids.items, sets);
}

}  // namespace
