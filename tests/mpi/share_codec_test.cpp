#include "miner/mpi/share_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

ARL::tagShareFold sample_fold() {
  ARL::tagShareFold fold = ARL::fp_start_fold(5);
  fold.classes[1] = {.path_count = 1, .first = {"m", "a"}, .items = {"a", "m"}};
  fold.classes[3] = {.path_count = 300,
                     .first = {"k", "", std::string(200, 'z')},
                     .items = {"", "k", std::string("\0\xff", 2)}};
  return fold;
}

void expect_same(const ARL::tagShareFold& a, const ARL::tagShareFold& b) {
  ASSERT_EQ(a.classes.size(), b.classes.size());
  for (std::size_t k = 0; k < a.classes.size(); ++k) {
    SCOPED_TRACE("class " + std::to_string(k));
    EXPECT_EQ(a.classes[k].path_count, b.classes[k].path_count);
    EXPECT_EQ(a.classes[k].first, b.classes[k].first);
    EXPECT_EQ(a.classes[k].items, b.classes[k].items);
  }
}

TEST(ShareCodec, FoldsRoundTrip) {
  struct Case {
    const char* name;
    ARL::tagShareFold fold;
  };
  const Case cases[] = {
      {"no class", ARL::fp_start_fold(0)},
      {"no class held", ARL::fp_start_fold(4)},
      {"some classes held", sample_fold()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ARL::tagShareFold back;
    ASSERT_TRUE(mpi_decode_fold(mpi_encode_fold(c.fold), c.fold.classes.size(), back));
    expect_same(back, c.fold);
  }
}

TEST(ShareCodec, ClassesNoPathHoldsTakeOneByteInAll) {
  EXPECT_EQ(mpi_encode_fold(ARL::fp_start_fold(1000)), std::string(1, '\0'));
}

TEST(ShareCodec, ItemListsRoundTrip) {
  for (const ItemList& items :
       {ItemList{}, ItemList{"a"}, ItemList{"", " b ", std::string(300, 'c')}}) {
    ItemList back = {"stale"};
    ASSERT_TRUE(mpi_decode_items(mpi_encode_items(items), back));
    EXPECT_EQ(back, items);
  }
}

TEST(ShareCodec, DamagedBytesAreRefused) {
  const std::string good = mpi_encode_fold(sample_fold());
  ARL::tagShareFold fold;
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    EXPECT_FALSE(mpi_decode_fold(good.substr(0, cut), 5, fold));
  }
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t class_count;
  };
  const Case cases[] = {
      {"a byte after the end", good + "x", 5},
      {"a position past the class list", good, 3},
      {"more classes than the list", std::string("\x06", 1), 5},
      {"positions out of order", std::string("\x02\x03\x01\x00\x00\x01\x01\x00\x00", 9), 5},
      {"a path count of zero", std::string("\x01\x01\x00\x00\x00", 5), 5},
      {"a number of eleven bytes", std::string(10, '\x80') + std::string(1, '\x01'), 5},
      {"a string longer than the rest", std::string("\x01\x01\x01\x01\x7f", 5), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(mpi_decode_fold(c.bytes, c.class_count, fold));
  }
  ItemList items;
  EXPECT_FALSE(mpi_decode_items(std::string("\x05\x01", 2), items));
}

}  // namespace

namespace {

// A measure fold of a few slices' counts: items numbered in the order met, two classes with
// pairs.
ARL::tagMeasureFold make_measures(std::uint64_t base) {
  ARL::tagMeasureFold fold;
  fold.transactions = 1000 + base;
  fold.slice_count = 2;
  const std::vector<std::string> names = {"c1", "bread", "c2", "milk\tfresh", ""};
  for (std::size_t i = 0; i < names.size(); ++i) {
    fold.ids.emplace(names[i], static_cast<std::uint32_t>(i));
    fold.holding.push_back(base + 10 * i);
  }
  fold.pairs[0] = {{base + 3, 1}, {base + 7, 2}};
  fold.pairs[2] = {{0, 0}, {base, 1}, {base + 1, 0}, {2, 2}, {1, 1}};
  return fold;
}

// What a fold gives a reader: the measures of a rule over every item it knows.
ARL::tagMeasuredRules measured(const ARL::tagMeasureFold& fold) {
  return ARL::fp_measure_rules(
      fold, {{"c1", {"c1", "bread", "milk\tfresh", ""}}, {"c2", {"c2", "bread", "absent"}}});
}

void expect_same_measures(const ARL::tagMeasuredRules& a, const ARL::tagMeasuredRules& b) {
  EXPECT_EQ(a.transactions, b.transactions);
  EXPECT_EQ(a.slice_count, b.slice_count);
  ASSERT_EQ(a.rules.size(), b.rules.size());
  for (std::size_t r = 0; r < a.rules.size(); ++r) {
    ASSERT_EQ(a.rules[r].items.size(), b.rules[r].items.size());
    for (std::size_t i = 0; i < a.rules[r].items.size(); ++i) {
      const ARL::tagItemMeasure& x = a.rules[r].items[i];
      const ARL::tagItemMeasure& y = b.rules[r].items[i];
      EXPECT_EQ(x.item, y.item);
      EXPECT_EQ(x.count, y.count);
      EXPECT_EQ(x.slices, y.slices);
      EXPECT_EQ(x.lift, y.lift);
    }
  }
}

}  // namespace

TEST(ShareCodec, MeasuresRoundTripAndMergeInRankOrder) {
  const ARL::tagMeasureFold first = make_measures(5);
  const ARL::tagMeasureFold second = make_measures(40);
  ARL::tagMeasureFold decoded;
  ASSERT_TRUE(mpi_decode_measures(mpi_encode_measures(first), decoded));
  expect_same_measures(measured(decoded), measured(first));
  EXPECT_EQ(mpi_encode_measures(decoded), mpi_encode_measures(first));

  // Merged into an empty fold, then the next rank's: the sums of both.
  ARL::tagMeasureFold merged;
  ARL::fp_merge_measures(merged, first);
  ARL::fp_merge_measures(merged, second);
  const ARL::tagMeasuredRules both = measured(merged);
  EXPECT_EQ(both.transactions, 2045u);
  EXPECT_EQ(both.slice_count, 4u);
  EXPECT_EQ(both.rules[0].items[1].count, (5u + 7) + (40 + 7));
  EXPECT_EQ(both.rules[1].items[1].count, 5u + 40);
  EXPECT_EQ(both.rules[1].items[2].count, 0u);
}

TEST(ShareCodec, DamagedMeasureBytesAreRefused) {
  const std::string bytes = mpi_encode_measures(make_measures(5));
  ARL::tagMeasureFold fold;
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(mpi_decode_measures(std::string_view(bytes).substr(0, cut), fold));
  }
  EXPECT_FALSE(mpi_decode_measures(bytes + "x", fold));
}
