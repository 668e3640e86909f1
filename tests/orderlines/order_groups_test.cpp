// The grouping of order lines: rows anywhere or adjacent, composite keys, empty items, class
// values, and transactions handed out a batch at a time.

#include "miner/orderlines/order_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "miner/orderlines/key_log.h"

namespace {

using Transactions = std::vector<std::vector<std::string>>;

// Holds views only. The rows in the tables below point at string literals, which live as long as
// the program; a row built from a temporary string would dangle.
struct tagRow {
  std::vector<std::string_view> key;
  std::string_view item;
  std::string_view class_value;
};

// Copies every item into a string of its own, because the slice is only a view of split and the
// result must outlive it. Empty transactions are kept as empty vectors.
Transactions unpack(const ARL::tagSplitItems& split) {
  Transactions out;
  const ARL::tagSliceItems items = view_split_items(split);
  for (std::size_t j = 0; j < items.transaction_count(); ++j) {
    const auto t = items.transaction(j);
    out.emplace_back(t.begin(), t.end());
  }
  return out;
}

// Adds all rows before reading, since a key may come back in any later row, then joins the batches
// again. The result must not depend on batch_size.
Transactions grouped(const std::vector<tagRow>& rows, std::size_t batch_size) {
  ARL::tagOrderGroups groups;
  for (const tagRow& row : rows) ARL::order_add_row(groups, row.key, row.item, row.class_value);
  const ARL::TransactionReader reader = ARL::order_group_reader(groups);
  ARL::tagSplitItems all;
  for (;;) {
    ARL::tagSplitItems batch;
    EXPECT_TRUE(reader(batch_size, batch).ok);
    for (const auto& t : unpack(batch)) {
      for (const std::string& item : t) ARL::split_add_item(all, item);
      ARL::split_end_transaction(all);
    }
    // A batch shorter than asked for marks the end. With two transactions and a batch size of 2,
    // the first read is full and a second, empty one ends the loop.
    if (batch.transaction_count() < batch_size) break;
  }
  return unpack(all);
}

Transactions streamed(const std::vector<tagRow>& rows, std::size_t batch_size) {
  ARL::tagOrderStream stream;
  ARL::tagSplitItems all;
  std::uint64_t line = 2;
  for (const tagRow& row : rows) {
    EXPECT_TRUE(ARL::order_stream_row(stream, row.key, row.item, row.class_value, line++).ok);
    while (ARL::order_stream_ready(stream) >= batch_size)
      ARL::order_stream_take(stream, batch_size, all);
  }
  // The last transaction stays open until now, as another row with its key could still have
  // followed. What remains may be less than a batch, so the loop after this runs until nothing is
  // ready.
  ARL::order_stream_finish(stream);
  while (ARL::order_stream_ready(stream) > 0) ARL::order_stream_take(stream, batch_size, all);
  return unpack(all);
}

struct Case {
  const char* name;
  std::vector<tagRow> rows;
  Transactions want;
  // Whether each key's rows stand together. Only such cases can also go through the stream, which
  // refuses a key that returns.
  bool adjacent;
};

// In the case without keys each row is a transaction, even the one with an empty item. The
// composite keys "a,b" with "c" and "a" with "b,c" would both read "a,b,c" if merely joined by a
// comma. In the class value case, the item "UK" and the class value "UK" both stay: a, b, c, UK
// are the items, then UK and FR follow once each.
const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      {"no rows", {}, {}, true},
      {"each row its own transaction",
       {{{}, "a", ""}, {{}, "", ""}, {{}, "a", "x"}},
       {{"a"}, {}, {"a", "x"}},
       true},
      {"adjacent rows, an item twice, an empty item",
       {{{"1"}, "a", ""}, {{"1"}, "b", ""}, {{"1"}, "a", ""}, {{"2"}, "", ""}, {{"3"}, "c", ""}},
       {{"a", "b", "a"}, {}, {"c"}},
       true},
      {"scattered rows come in the order their key first appeared",
       {{{"9"}, "a", ""}, {{"1"}, "b", ""}, {{"9"}, "c", ""}, {{"1"}, "d", ""}},
       {{"a", "c"}, {"b", "d"}},
       false},
      {"composite keys keep their values apart",
       {{{"a,b", "c"}, "x", ""}, {{"a", "b,c"}, "y", ""}, {{"a,b", "c"}, "z", ""}},
       {{"x", "z"}, {"y"}},
       false},
      {"class values after the items, distinct, in first order",
       {{{"1"}, "a", "UK"}, {{"1"}, "b", ""}, {{"1"}, "c", "FR"}, {{"1"}, "UK", "UK"}},
       {{"a", "b", "c", "UK", "UK", "FR"}},
       true},
      {"names hold any byte",
       {{{"1"}, "SET OF 3, \"TINS\"\r\n", ""}, {{"1"}, "b", ""}},
       {{"SET OF 3, \"TINS\"\r\n", "b"}},
       true},
  };
  return kCases;
}

TEST(OrderGroups, GroupsRowsByKeyAtEveryBatchSize) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // One at a time, a size that leaves a remainder for odd counts, and a size above every case's
    // count, so that all come in one short batch.
    for (const std::size_t batch : {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
      EXPECT_EQ(grouped(c.rows, batch), c.want) << "batch " << batch;
      if (c.adjacent) {
        EXPECT_EQ(streamed(c.rows, batch), c.want) << "batch " << batch;
      }
    }
  }
}

// Two rows of the same key in a row are fine; the refusal comes only after another key has ended
// it. Both keys share their second value, so the whole key has to be compared. The message must
// carry the line number passed in and every value of the key.
TEST(OrderGroups, StreamRefusesAKeyThatComesBack) {
  ARL::tagOrderStream stream;
  const std::vector<std::string_view> a = {"1808", "21-07-2015"};
  const std::vector<std::string_view> b = {"1809", "21-07-2015"};
  ASSERT_TRUE(ARL::order_stream_row(stream, a, "milk", "", 2).ok);
  ASSERT_TRUE(ARL::order_stream_row(stream, a, "bread", "", 3).ok);
  ASSERT_TRUE(ARL::order_stream_row(stream, b, "milk", "", 4).ok);
  const tagStatus again = ARL::order_stream_row(stream, a, "eggs", "", 5);
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.message,
            "line 5: key '1808', '21-07-2015' comes again after its rows ended; rows of a "
            "transaction must be adjacent with --sorted");
}

TEST(KeyIndex, NumbersKeysInFirstOrderThroughGrowth) {
  ARL::tagKeyIndex index;
  bool added = false;
  for (std::uint32_t k = 0; k < 5000; ++k) {
    EXPECT_EQ(ARL::key_index_find_or_add(index, "k" + std::to_string(k), added), k);
    EXPECT_TRUE(added);
  }
  // Looks keys up again after the table has grown: each must still have the number it got when
  // added, and added must turn false.
  for (std::uint32_t k = 0; k < 5000; k += 7) {
    EXPECT_EQ(ARL::key_index_find_or_add(index, "k" + std::to_string(k), added), k);
    EXPECT_FALSE(added);
    EXPECT_TRUE(ARL::key_index_contains(index, "k" + std::to_string(k)));
  }
  EXPECT_FALSE(ARL::key_index_contains(index, "k5000"));
  EXPECT_FALSE(ARL::key_index_contains(index, ""));
  EXPECT_EQ(ARL::key_index_key(index, 42), "k42");
}

// Keys of up to 7 bytes are told apart in the table itself, longer ones by their bytes: keys
// around that length, with zero bytes and shared beginnings, are each their own.
TEST(KeyIndex, TellsShortAndLongKeysApart) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes: as a plain literal, "a\0" would end at the zero and equal
  // "a". "abcdefgh" and "abcdefgX" agree in their first 7 bytes and in length, so only the eighth
  // byte tells them apart.
  const std::vector<std::string> keys = {"",        "a",           "a\0"s,        "\0"s,
                                         "abcdefg", "abcdefg\0"s,  "abcdefgh",    "abcdefgX",
                                         "abcdef",  "abcdefghijk", "abcdefghijK", "bcdefg"};
  ARL::tagKeyIndex index;
  bool added = false;
  for (std::uint32_t k = 0; k < keys.size(); ++k) {
    SCOPED_TRACE(k);
    // Asked before the key is added, with its lookalikes already in the index, so a false match
    // shows up here.
    EXPECT_FALSE(ARL::key_index_contains(index, keys[k]));
    EXPECT_EQ(ARL::key_index_find_or_add(index, keys[k], added), k);
    EXPECT_TRUE(added);
  }
  for (std::uint32_t k = 0; k < keys.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ARL::key_index_find_or_add(index, keys[k], added), k);
    EXPECT_FALSE(added);
    EXPECT_EQ(ARL::key_index_key(index, k), keys[k]);
  }
  for (const std::string& absent : {"b"s, "a\0\0"s, "abcdefgh\0"s, "abcdefghij"s}) {
    EXPECT_FALSE(ARL::key_index_contains(index, absent));
  }
}

// Keys must ascend, shorter ones first and equal lengths by bytes, so plain decimal numbers ascend
// by value. The log gets the odd numbers, and each even number between them must be reported
// absent.
TEST(KeyLog, FindsEveryAscendingKeyAndNoOther) {
  ARL::tagKeyLog log;
  for (int k = 1; k <= 5000; k += 2) {
    const std::string key = std::to_string(k);
    ASSERT_TRUE(ARL::key_log_takes(log, key));
    ARL::key_log_append(log, key);
  }
  // 4999 is the last key held, and a key must come strictly after it to be taken.
  EXPECT_FALSE(ARL::key_log_takes(log, "4999"));
  EXPECT_TRUE(ARL::key_log_takes(log, "5000"));
  for (int k = 0; k <= 5000; ++k) {
    EXPECT_EQ(ARL::key_log_contains(log, std::to_string(k)), k % 2 == 1) << k;
  }
  // Has the value of the held key "1" but other bytes, so it must not match.
  EXPECT_FALSE(ARL::key_log_contains(log, "01"));
  EXPECT_FALSE(ARL::key_log_contains(log, ""));
}

// Logs spliced on, of every length about a restart's and one longer than a block, hold their
// keys as appending them one by one does.
TEST(KeyLog, SplicedLogsFindTheirKeys) {
  ARL::tagKeyLog log;
  int k = 1;
  for (const int length : {1, 31, 32, 33, 70, 5, 0, 3000, 2}) {
    ARL::tagKeyLog segment;
    // k runs on from one segment to the next, so every segment starts above the last key of the
    // log it is spliced to.
    for (int i = 0; i < length; ++i, k += 2) ARL::key_log_append(segment, std::to_string(k));
    ARL::key_log_splice(log, segment);
    // One plain append after a splice, followed by the splice of an empty segment, checks that the
    // log can go on either way.
    if (length == 5) {
      ARL::key_log_append(log, std::to_string(k));
      k += 2;
    }
  }
  for (int n = 0; n < k; ++n) {
    EXPECT_EQ(ARL::key_log_contains(log, std::to_string(n)), n % 2 == 1) << n;
  }
  EXPECT_FALSE(ARL::key_log_takes(log, std::to_string(k - 2)));
  EXPECT_TRUE(ARL::key_log_takes(log, std::to_string(k)));
}

// Numbers that follow one another count on in one entry: runs of them, alone or between other
// keys, spliced or appended, still find exactly their own keys.
TEST(KeyLog, RunsOfFollowingNumbersFindTheirKeysAndNoOther) {
  // Keys 1-40, 45, 47-300, 1000-1002, and 17 nines followed by the 18-digit numbers after it.
  std::vector<std::string> keys;
  for (int k = 1; k <= 40; ++k) keys.push_back(std::to_string(k));
  keys.emplace_back("45");
  for (int k = 47; k <= 300; ++k) keys.push_back(std::to_string(k));
  for (int k = 1000; k <= 1002; ++k) keys.push_back(std::to_string(k));
  keys.emplace_back("99999999999999999");
  keys.emplace_back("100000000000000000");
  keys.emplace_back("100000000000000001");
  // Splitting at 0 leaves the log empty before the splice, 20 cuts through the run 1-40 between
  // "20" and "21", and 41 falls in the gap between 45 and 47.
  for (const std::size_t splice_at : {std::size_t{0}, std::size_t{20}, std::size_t{41}}) {
    ARL::tagKeyLog log;
    ARL::tagKeyLog segment;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      ARL::tagKeyLog& into = i < splice_at ? log : segment;
      ASSERT_TRUE(ARL::key_log_takes(into, keys[i])) << keys[i];
      ARL::key_log_append(into, keys[i]);
    }
    ARL::key_log_splice(log, segment);
    EXPECT_EQ(log.keys, keys.size());
    // All 301 keys must leave the size this small, which rules out keeping each key of a run by
    // itself, even where the splice cuts a run in two.
    EXPECT_LT(log.size, 12U);
    for (int k = 0; k <= 1100; ++k) {
      const std::string key = std::to_string(k);
      const bool kept = std::find(keys.begin(), keys.end(), key) != keys.end();
      EXPECT_EQ(ARL::key_log_contains(log, key), kept) << key << " spliced at " << splice_at;
    }
    for (const std::string& key : keys) EXPECT_TRUE(ARL::key_log_contains(log, key)) << key;
    // Near misses: a leading zero, a number with a letter after it, and the numbers just before
    // and just after the long run.
    for (const char* other : {"046", "0", "41a", "99999999999999998", "100000000000000002"}) {
      EXPECT_FALSE(ARL::key_log_contains(log, other)) << other;
    }
  }
}

// The last argument is the number of values in the key. "9" comes before "10" by length although
// its byte is greater. In composite keys the first value decides, so "9" with "zz" precedes "10"
// with "a"; the second counts only on a tie. Equal keys are not less, which makes the order
// strict.
TEST(KeyLog, OrdersValuesShortestFirstThenByBytes) {
  const auto two = [](std::string_view a, std::string_view b) {
    std::string key;
    const std::vector<std::string_view> parts = {a, b};
    ARL::encode_key(parts, key);
    return key;
  };
  EXPECT_TRUE(ARL::key_less("9", "10", 1));
  EXPECT_FALSE(ARL::key_less("10", "9", 1));
  EXPECT_TRUE(ARL::key_less("ab", "ac", 1));
  EXPECT_FALSE(ARL::key_less("ab", "ab", 1));
  EXPECT_TRUE(ARL::key_less(two("9", "zz"), two("10", "a"), 2));
  EXPECT_TRUE(ARL::key_less(two("10", "a"), two("10", "b"), 2));
  EXPECT_FALSE(ARL::key_less(two("10", "b"), two("10", "b"), 2));
}

// A key that comes back is found whether the keys before it ascended, descended or neither.
TEST(OrderGroups, StreamFindsAComingBackKeyInEveryOrder) {
  const std::vector<std::vector<std::string>> orders = {{"1", "2", "10", "11", "2"},
                                                        {"9", "8", "7", "8"},
                                                        {"5", "1", "9", "3", "12", "1"},
                                                        {"1", "2", "3", "1"}};
  for (const auto& keys : orders) {
    ARL::tagOrderStream stream;
    std::uint64_t line = 2;
    // All keys but the last are new and must be accepted. The last repeats one that is not its
    // direct neighbour, since a neighbour would merely continue its transaction.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
      const std::vector<std::string_view> key = {keys[i]};
      ASSERT_TRUE(ARL::order_stream_row(stream, key, "a", "", line++).ok);
    }
    const std::vector<std::string_view> again = {keys.back()};
    EXPECT_FALSE(ARL::order_stream_row(stream, again, "a", "", line).ok) << keys.back();
  }
}

}  // namespace
