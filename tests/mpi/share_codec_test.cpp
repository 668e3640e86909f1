/*
 * Turns share folds, item lists, run extras, a rank's share of fold and extras together, and
 * measure folds into bytes and back, and compares the result with the start. Damaged bytes must
 * make a decoder return false, whether cut short, lengthened by a byte or breaking a rule of the
 * format. The length of the class list is not in the bytes of folds and extras, so the caller
 * passes it to the decoder. Further tests merge the extras and the measures of several ranks in
 * rank order.
 */
#include "miner/mpi/share_codec.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

ARL::tagShareFold sample_fold() {
  // Classes 0, 2 and 4 of the five stay without a path; tests below rely on positions 1 and 3
  // being the ones held.
  ARL::tagShareFold fold = ARL::fp_start_fold(5);
  fold.classes[1] = {.path_count = 1, .first = {"m", "a"}, .items = {"a", "m"}};
  // Values that a careless encoding loses: a count too large for one byte, an empty string, a long
  // one, and one with a zero byte, which needs its length given here because a plain literal would
  // stop at it.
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
  // The number of held classes, 0, is the whole encoding; the 1000 itself is not stored.
  EXPECT_EQ(mpi_encode_fold(ARL::fp_start_fold(1000)), std::string(1, '\0'));
}

TEST(ShareCodec, ItemListsRoundTrip) {
  for (const ARL::ItemList& items :
       {ARL::ItemList{}, ARL::ItemList{"a"}, ARL::ItemList{"", " b ", std::string(300, 'c')}}) {
    // The old entry must go: decoding replaces the list and does not append to it.
    ARL::ItemList back = {"stale"};
    ASSERT_TRUE(ARL::mpi_decode_items(ARL::mpi_encode_items(items), back));
    EXPECT_EQ(back, items);
  }
}

// Expects decode to refuse every proper prefix of good, the bytes of one encoded value.
template <typename Decode>
void expect_cuts_refused(const std::string& good, Decode decode) {
  // Starts at 0, so that no bytes at all are refused as well, and stops before the full length,
  // which is valid.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    EXPECT_FALSE(decode(std::string_view(good).substr(0, cut)));
  }
}

// Bytes that a decoder must refuse, for a class list of class_count entries.
struct tagDamaged {
  const char* name;
  std::string bytes;
  // What the decoder is told, not part of bytes; the same bytes can be valid for a longer list.
  std::size_t class_count;
};

// Expects decode(bytes, class_count) to refuse each of cases.
template <typename Decode>
void expect_refused(std::span<const tagDamaged> cases, Decode decode) {
  for (const tagDamaged& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decode(c.bytes, c.class_count));
  }
}

TEST(ShareCodec, DamagedBytesAreRefused) {
  const std::string good = mpi_encode_fold(sample_fold());
  ARL::tagShareFold fold;
  expect_cuts_refused(good,
                      [&](std::string_view bytes) { return mpi_decode_fold(bytes, 5, fold); });
  // good holds classes at positions 1 and 3, so a list of 3, with positions 0 to 2, has no place
  // for the second. Positions must rise, and a held class must have at least one path, as classes
  // without paths are left out when encoding.
  const tagDamaged cases[] = {
      {"a byte after the end", good + "x", 5},
      {"a position past the class list", good, 3},
      {"more classes than the list", std::string("\x06", 1), 5},
      {"positions out of order", std::string("\x02\x03\x01\x00\x00\x01\x01\x00\x00", 9), 5},
      {"a path count of zero", std::string("\x01\x01\x00\x00\x00", 5), 5},
      {"a number of eleven bytes", std::string(10, '\x80') + std::string(1, '\x01'), 5},
      {"a string longer than the rest", std::string("\x01\x01\x01\x01\x7f", 5), 5},
  };
  expect_refused(cases, [&](std::string_view bytes, std::size_t class_count) {
    return mpi_decode_fold(bytes, class_count, fold);
  });
  ARL::ItemList items;
  EXPECT_FALSE(ARL::mpi_decode_items(std::string("\x05\x01", 2), items));
}

// Extras with every field set: a separator use and near classes at some positions, one at the
// last position and one with bytes that need escaping on a terminal.
ARL::tagRunExtras sample_extras() {
  return {.separators =
              {.item_separator = false, .blanks = 300, .tabs = 0, .semicolons = 7, .commas = 130},
          .near_classes = {"", "M", "", std::string("k\0\xff", 3), "z"}};
}

void expect_same_extras(const ARL::tagRunExtras& a, const ARL::tagRunExtras& b) {
  EXPECT_EQ(a.separators.item_separator, b.separators.item_separator);
  EXPECT_EQ(a.separators.blanks, b.separators.blanks);
  EXPECT_EQ(a.separators.tabs, b.separators.tabs);
  EXPECT_EQ(a.separators.semicolons, b.separators.semicolons);
  EXPECT_EQ(a.separators.commas, b.separators.commas);
  EXPECT_EQ(a.near_classes, b.near_classes);
}

TEST(ShareCodec, ExtrasRoundTrip) {
  struct Case {
    const char* name;
    ARL::tagRunExtras extras;
    std::size_t class_count;
    // What decoding gives: near_classes has an entry per class.
    std::vector<std::string> near_back;
  };
  const ARL::tagRunExtras sample = sample_extras();
  // Names come back one per class, empty where there is none: five names for a list of 8 gain
  // three empty ones at the end, and no names for a list of 3 give three.
  const Case cases[] = {
      {"nothing, no class", {}, 0, {}},
      {"no near class looked for", {}, 3, {"", "", ""}},
      {"the item separator met",
       {.separators = {.item_separator = true, .blanks = 0, .tabs = 2, .semicolons = 0},
        .near_classes = {"", ""}},
       2,
       {"", ""}},
      {"near classes and separators", sample, 5, sample.near_classes},
      {"near classes shorter than the list",
       sample,
       8,
       {"", "M", "", std::string("k\0\xff", 3), "z", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ARL::tagRunExtras back = {.separators = {}, .near_classes = {"stale"}};
    ASSERT_TRUE(ARL::mpi_decode_extras(ARL::mpi_encode_extras(c.extras), c.class_count, back));
    ARL::tagRunExtras expected = c.extras;
    expected.near_classes = c.near_back;
    expect_same_extras(back, expected);
  }
}

TEST(ShareCodec, ExtrasWithoutNearClassesTakeSixBytes) {
  // One byte each for the flag, the four counts and the number of near classes. 1000 empty names
  // add nothing, as only positions with a name are written.
  EXPECT_EQ(ARL::mpi_encode_extras({}), std::string(6, '\0'));
  EXPECT_EQ(
      ARL::mpi_encode_extras({.separators = {}, .near_classes = std::vector<std::string>(1000)}),
      std::string(6, '\0'));
}

TEST(ShareCodec, RankSharesRoundTrip) {
  ARL::tagShareFold fold;
  ARL::tagRunExtras extras;
  const std::string bytes = mpi_encode_rank_share(sample_fold(), sample_extras());
  // Fold and extras follow each other without a length between them, so decoding must find the
  // fold's end from the fold itself and start the extras right there.
  EXPECT_EQ(bytes, mpi_encode_fold(sample_fold()) + ARL::mpi_encode_extras(sample_extras()));
  ASSERT_TRUE(mpi_decode_rank_share(bytes, 5, fold, extras));
  expect_same(fold, sample_fold());
  expect_same_extras(extras, sample_extras());
}

TEST(ShareCodec, DamagedExtrasAreRefused) {
  const std::string good = ARL::mpi_encode_extras(sample_extras());
  ARL::tagRunExtras extras;
  expect_cuts_refused(
      good, [&](std::string_view bytes) { return ARL::mpi_decode_extras(bytes, 5, extras); });
  // Near class positions must rise strictly, so 2 before 1 and 1 twice are both refused; an empty
  // name is refused because empty means no near class. The names x and y also matter: a hex escape
  // takes in the hex digits that follow it, so a name such as a would change the byte before it.
  const tagDamaged cases[] = {
      {"a byte after the end", good + "x", 5},
      {"a position past the class list", good, 4},
      {"a flag of 2", std::string("\x02\x00\x00\x00\x00\x00", 6), 1},
      {"more near classes than the list", std::string("\x00\x00\x00\x00\x00\x02", 6), 1},
      {"positions out of order", std::string("\x00\x00\x00\x00\x00\x02\x02\x01x\x01\x01y", 12), 5},
      {"a position twice", std::string("\x00\x00\x00\x00\x00\x02\x01\x01x\x01\x01y", 12), 5},
      {"an empty name", std::string("\x00\x00\x00\x00\x00\x01\x01\x00", 8), 5},
      {"a name longer than the rest", std::string("\x00\x00\x00\x00\x00\x01\x01\x05xy", 10), 5},
      {"a count of eleven bytes", std::string(10, '\x80') + "\x01\x00\x00\x00\x00\x00", 5},
  };
  expect_refused(cases, [&](std::string_view bytes, std::size_t class_count) {
    return ARL::mpi_decode_extras(bytes, class_count, extras);
  });
}

TEST(ShareCodec, DamagedRankSharesAreRefused) {
  const std::string fold = mpi_encode_fold(sample_fold());
  const std::string extras = ARL::mpi_encode_extras(sample_extras());
  const std::string good = fold + extras;
  ARL::tagShareFold fold_back;
  ARL::tagRunExtras extras_back;
  expect_cuts_refused(good, [&](std::string_view bytes) {
    return mpi_decode_rank_share(bytes, 5, fold_back, extras_back);
  });
  // With a list of 4 the fold's positions 1 and 3 still fit, so the refusal comes from the near
  // class at position 4. The fold alone fails because extras take six bytes even when empty.
  const tagDamaged cases[] = {
      {"a byte after the end", good + "x", 5},
      {"a fold alone", fold, 5},
      {"extras alone", extras, 5},
      {"extras before the fold", extras + fold, 5},
      {"a damaged fold", std::string("\x01\x01\x00\x00\x00", 5) + extras, 5},
      {"a near class past the class list", good, 4},
  };
  expect_refused(cases, [&](std::string_view bytes, std::size_t class_count) {
    return mpi_decode_rank_share(bytes, class_count, fold_back, extras_back);
  });
}

TEST(ShareCodec, ExtrasFoldInRankOrder) {
  struct Case {
    const char* name;
    std::vector<ARL::tagRunExtras> ranks;
    ARL::tagRunExtras expected;
  };
  const ARL::tagSeparatorUse blanks = {
      .item_separator = false, .blanks = 4, .tabs = 1, .semicolons = 0, .commas = 3};
  const ARL::tagSeparatorUse commas = {
      .item_separator = true, .blanks = 0, .tabs = 0, .semicolons = 0};
  const Case cases[] = {
      {"no rank", {}, {.separators = {}, .near_classes = {"", "", ""}}},
      {"the first rank with a near class wins its position",
       {{.separators = {}, .near_classes = {"", "", ""}},
        {.separators = {}, .near_classes = {"", "B", ""}},
        {.separators = {}, .near_classes = {"", "b", "C"}}},
       {.separators = {}, .near_classes = {"", "B", "C"}}},
      {"a rank that looked for none",
       {{.separators = {}, .near_classes = {}}, {.separators = {}, .near_classes = {"", "", "C"}}},
       {.separators = {}, .near_classes = {"", "", "C"}}},
      {"separator use adds up",
       {{.separators = blanks, .near_classes = {}}, {.separators = blanks, .near_classes = {}}},
       {.separators =
            {.item_separator = false, .blanks = 8, .tabs = 2, .semicolons = 0, .commas = 6},
        .near_classes = {"", "", ""}}},
      {"one rank's item separator is the whole dataset's",
       {{.separators = blanks, .near_classes = {}}, {.separators = commas, .near_classes = {}}},
       {.separators =
            {.item_separator = true, .blanks = 4, .tabs = 1, .semicolons = 0, .commas = 3},
        .near_classes = {"", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ARL::tagRunExtras all = {.separators = {}, .near_classes = std::vector<std::string>(3)};
    // The order counts for near classes: "B" of the second rank stays when the third brings "b",
    // while its "C" fills a position still empty. Counts add up, 4 + 4 blanks giving 8, and
    // item_separator is true once one rank has it.
    for (const ARL::tagRunExtras& rank : c.ranks) mpi_fold_extras(all, rank);
    expect_same_extras(all, c.expected);
  }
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
    // An item's number is its place in names and also its index in holding, so both are filled in
    // the same loop; with a base of 5 holding is 5, 15, 25, 35, 45.
    fold.ids.emplace(names[i], static_cast<std::uint32_t>(i));
    fold.holding.push_back(base + 10 * i);
  }
  // The key is a class's number, 0 for "c1" and 2 for "c2"; an entry's index is the other item's
  // number and its first value the count of the pair. The list for "c1" stops after "bread", so
  // later items have no entry.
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
  // The rules above read only the pairs they name; equal bytes cover the numbering and all else
  // that is encoded.
  EXPECT_EQ(mpi_encode_measures(decoded), mpi_encode_measures(first));

  // Merged into an empty fold, then the next rank's: the sums of both.
  ARL::tagMeasureFold merged;
  ARL::fp_merge_measures(merged, first);
  ARL::fp_merge_measures(merged, second);
  const ARL::tagMeasuredRules both = measured(merged);
  // 1005 + 1040 transactions and 2 + 2 slices. "bread" with "c1" has base + 7 in each fold, 12 and
  // 47, so 59; with "c2" it has the base itself, 5 and 40, so 45.
  EXPECT_EQ(both.transactions, 2045u);
  EXPECT_EQ(both.slice_count, 4u);
  EXPECT_EQ(both.rules[0].items[1].count, (5u + 7) + (40 + 7));
  EXPECT_EQ(both.rules[1].items[1].count, 5u + 40);
  EXPECT_EQ(both.rules[1].items[2].count, 0u);
}

TEST(ShareCodec, DamagedMeasureBytesAreRefused) {
  const std::string bytes = mpi_encode_measures(make_measures(5));
  ARL::tagMeasureFold fold;
  // The bytes carry the item names themselves, so this decoder takes no class count and must judge
  // a cut from the bytes alone.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(mpi_decode_measures(std::string_view(bytes).substr(0, cut), fold));
  }
  EXPECT_FALSE(mpi_decode_measures(bytes + "x", fold));
}
