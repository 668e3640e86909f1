#include "miner/mpi/share_codec.h"

#include <gtest/gtest.h>

#include <string>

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
