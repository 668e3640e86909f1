/*
 * Fills tagFlatMap through try_emplace and reads it back through find, for integer keys and for
 * names. The hash is passed in as a type, so the tests choose how keys collide. A lookup that
 * finds nothing is expected to give kEmpty.
 */
#include "miner/mining/flat_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "miner/mining/item_ids.h"

namespace {

// Every key lands on one slot, so each lookup has to walk the probe run.
struct tagSameHash {
  std::size_t operator()(std::uint64_t) const { return 7; }
};

// Hands the key through unmixed, so keys that share their low bits have hashes that share them
// too.
struct tagPlainHash {
  std::size_t operator()(std::uint64_t key) const { return key; }
};

TEST(FlatMap, FindsWhatWasInsertedAndNothingElse) {
  struct Case {
    const char* name;
    std::size_t expected;  // the size the map is made for
    std::uint64_t keys;    // keys 0 to keys - 1 are inserted, with value 3 * key
  };
  const Case cases[] = {
      {"empty", 0, 0},
      {"within the first capacity", 100, 60},
      {"grows many times", 1, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ARL::tagFlatMap<std::uint64_t, tagPlainHash> map(c.expected);
    for (std::uint64_t k = 0; k < c.keys; ++k) {
      // The shift binds before the or: k = 2 gives 0x200000005. The low half is 5 in every key, so
      // the keys differ only in their high half.
      const auto [value, added] = map.try_emplace(k << 32 | 5, static_cast<std::uint32_t>(3 * k));
      EXPECT_TRUE(added);
      EXPECT_EQ(value, 3 * k);
    }
    EXPECT_EQ(map.size, c.keys);
    for (std::uint64_t k = 0; k < c.keys; ++k) EXPECT_EQ(map.find(k << 32 | 5), 3 * k);
    // The first key left out; in the empty case this searches a map without entries. The outer
    // parentheses keep the template's comma from splitting the macro's arguments.
    EXPECT_EQ(map.find(c.keys << 32 | 5), (ARL::tagFlatMap<std::uint64_t, tagPlainHash>::kEmpty));
  }
}

TEST(FlatMap, KeepsTheFirstValueOfAKey) {
  ARL::tagFlatMap<std::uint64_t, tagSameHash> map(2);
  for (std::uint64_t k = 0; k < 40; ++k) map.try_emplace(k, static_cast<std::uint32_t>(k));
  const auto [value, added] = map.try_emplace(17, 99);
  EXPECT_FALSE(added);
  EXPECT_EQ(value, 17u);
  EXPECT_EQ(map.find(17), 17u);
  EXPECT_EQ(map.size, 40u);
}

TEST(FlatMap, NamesCompareByEveryByte) {
  // The length 3 keeps the zero byte and the b after it, which a plain literal would lose. The
  // map's keys are views into these strings, so names must outlive it unchanged.
  const std::vector<std::string> names = {
      "", "a", "a ", "ab", "abcdefgh", "abcdefghi", std::string("a\0b", 3), "A"};
  ARL::tagFlatMap<std::string_view, ARL::tagNameHash> map(1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(map.try_emplace(names[i], static_cast<std::uint32_t>(i)).second);
  }
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(map.find(names[i]), i);
  EXPECT_EQ(map.find("abcdefgi"), (ARL::tagFlatMap<std::string_view, ARL::tagNameHash>::kEmpty));
}

}  // namespace
