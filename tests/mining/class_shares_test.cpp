#include "miner/mining/class_shares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "miner/inmemory/prefix_paths.h"
#include "miner/mining/class_index.h"

namespace {

// A share as a comparable value: position, path count, first path, union.
using Share = std::tuple<std::uint32_t, std::uint64_t, ARL::ItemList, ARL::ItemList>;

std::vector<Share> flatten(const std::vector<ARL::tagClassShare>& shares) {
  std::vector<Share> out;
  for (const ARL::tagClassShare& s : shares)
    out.emplace_back(s.position, s.path_count, s.first, s.items);
  return out;
}

// The shares as they follow from all the paths of fp_extract_prefix_paths, held at once: per class
// (by its first entry) the paths that hold it, the single one as it is, and their sorted union.
std::vector<Share> shares_of_all_paths(const ARL::TransactionList& transactions,
                                       const ARL::ItemList& classes) {
  const ARL::TransactionList paths = ARL::fp_extract_prefix_paths(transactions, classes);
  std::vector<Share> out;
  for (std::size_t k = 0; k < classes.size(); ++k) {
    if (std::find(classes.begin(), classes.begin() + static_cast<std::ptrdiff_t>(k), classes[k]) !=
        classes.begin() + static_cast<std::ptrdiff_t>(k)) {
      continue;
    }
    std::uint64_t count = 0;
    ARL::ItemList first;
    std::set<std::string_view> all;
    for (const ARL::ItemList& path : paths) {
      if (std::find(path.begin(), path.end(), classes[k]) == path.end()) continue;
      if (++count == 1) first = path;
      all.insert(path.begin(), path.end());
    }
    if (count == 0) continue;
    out.emplace_back(static_cast<std::uint32_t>(k), count, count == 1 ? first : ARL::ItemList{},
                     ARL::ItemList(all.begin(), all.end()));
  }
  return out;
}

// One transaction of `width` distinct items (classes among them), then `narrow` short
// transactions over the same items.
ARL::TransactionList wide_dataset(unsigned seed, std::size_t width, std::size_t narrow) {
  std::mt19937 engine(seed);
  std::uniform_int_distribution<std::size_t> pick(0, width - 1);
  std::uniform_int_distribution<std::size_t> length(0, 6);
  ARL::TransactionList transactions(1);
  for (std::size_t i = 0; i < width; ++i) transactions[0].push_back("i" + std::to_string(i));
  std::shuffle(transactions[0].begin(), transactions[0].end(), engine);
  for (std::size_t t = 0; t < narrow; ++t) {
    ARL::ItemList& line = transactions.emplace_back();
    for (std::size_t k = length(engine); k > 0; --k)
      line.push_back("i" + std::to_string(pick(engine)));
  }
  return transactions;
}

TEST(ClassShares, EveryTeamSizeFoldsThePathsAsHeldAtOnce) {
  struct Case {
    const char* name;
    ARL::TransactionList transactions;
    ARL::ItemList classes;
  };
  // zz sorts last among the items of support 1, so its only path is the last record, made by
  // whichever member takes the end of the records.
  ARL::TransactionList late_single;
  for (int i = 0; i < 600; ++i) late_single.push_back({"c", "e" + std::to_string(i)});
  late_single.push_back({"zz"});
  late_single.push_back({"k", "e7"});
  const Case cases[] = {
      {"one wide transaction",
       wide_dataset(1, 2500, 0),
       {"i0", "i5", "i17", "i2499", "none", "i5"}},
      {"wide and narrow", wide_dataset(2, 1000, 60), {"i1", "i2", "i3", "i400", "i999"}},
      {"every item a class", wide_dataset(3, 400, 10),
       [] {
         ARL::ItemList all;
         for (int i = 0; i < 400; ++i) all.push_back("i" + std::to_string(i));
         return all;
       }()},
      {"one late path", late_single, {"c", "zz", "k", "e7"}},
      {"no class held", wide_dataset(4, 500, 5), {"absent"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Share> expected = shares_of_all_paths(c.transactions, c.classes);
    const ARL::tagClassIndex index = ARL::fp_index_classes(c.classes);
    for (const std::size_t threads : {1u, 2u, 3u, 4u, 7u, 16u, 64u}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      EXPECT_EQ(flatten(ARL::fp_mine_slice(ARL::view_slice_items(c.transactions), index, threads)),
                expected);
    }
  }
}

TEST(ClassShares, ASingleLatePathIsKeptAsItIs) {
  ARL::TransactionList transactions;
  for (int i = 0; i < 600; ++i) transactions.push_back({"c", "e" + std::to_string(i)});
  transactions.push_back({"zz", "c", "e3"});
  const ARL::ItemList classes = {"c", "zz"};
  for (const std::size_t threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::vector<ARL::tagClassShare> shares = ARL::fp_mine_slice(
        ARL::view_slice_items(transactions), ARL::fp_index_classes(classes), threads);
    ASSERT_EQ(shares.size(), 2u);
    // zz's node hangs under c's; e3's strongest node is the older one right under c, so only
    // zz's own record, the last one, walks through zz. Its path stays in walk order.
    EXPECT_EQ(shares[1].position, 1u);
    EXPECT_EQ(shares[1].path_count, 1u);
    EXPECT_EQ(shares[1].first, (ARL::ItemList{"zz", "c"}));
    EXPECT_EQ(shares[1].items, (ARL::ItemList{"c", "zz"}));
  }
}

}  // namespace
