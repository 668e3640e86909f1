// Order lines gathered through buckets by their key's hash give the transactions of the rows
// added one at a time: whatever the buckets, the shards, the hashes (all alike, a few, at the
// ends of the range), the pieces and the ranges merged; and the source hands them out so at every
// slice size and thread count.

#include "miner/orderlines/key_buckets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "miner/mining/mining_params.h"
#include "miner/orderlines/order_groups.h"
#include "miner/orderlines/order_source.h"
#include "miner/orderlines/row_cuts.h"
#include "tests/testutil/temp_dir.h"

namespace {

using Transactions = std::vector<std::vector<std::string>>;

Transactions unpack(const ARL::tagSplitItems& split) {
  Transactions out;
  const ARL::tagSliceItems items = ARL::view_split_items(split);
  for (std::size_t j = 0; j < items.transaction_count(); ++j) {
    const auto t = items.transaction(j);
    out.emplace_back(t.begin(), t.end());
  }
  return out;
}

struct tagRow {
  std::string key;
  std::string item;
  std::string class_value;
};

// Rows of keys among 40 (the empty key, keys longer than a slot holds), a key often kept for the
// next rows, some items empty or quoted with a delimiter inside, a few class values.
std::vector<tagRow> random_rows(std::size_t count, unsigned seed) {
  std::mt19937 engine(seed);
  std::vector<tagRow> rows;
  std::string key;
  for (std::size_t n = 0; n < count; ++n) {
    if (n == 0 || engine() % 3 != 0) {
      const auto k = static_cast<unsigned>(engine() % 40);
      key = k == 0 ? "" : (k % 7 == 0 ? "a long key number " : "k") + std::to_string(k);
    }
    const auto i = static_cast<unsigned>(engine() % 50);
    std::string item = i == 0 ? "" : (i == 1 ? "x, y" : "i" + std::to_string(i));
    const auto c = static_cast<unsigned>(engine() % 8);
    std::string class_value = c < 5 ? "" : (c == 5 ? "UK" : "FR");
    rows.push_back({key, std::move(item), std::move(class_value)});
  }
  return rows;
}

std::string csv_field(const std::string& value) {
  return value.find(',') == std::string::npos ? value : "\"" + value + "\"";
}

std::string csv_of(const std::vector<tagRow>& rows) {
  std::string csv = "id,item,cls\n";
  for (const tagRow& row : rows) {
    csv += csv_field(row.key) + "," + csv_field(row.item) + "," + row.class_value + "\n";
  }
  return csv;
}

Transactions one_at_a_time(const std::vector<tagRow>& rows) {
  ARL::tagOrderGroups groups;
  for (const tagRow& row : rows) {
    const std::string_view key[] = {row.key};
    ARL::order_add_row(groups, key, row.item, row.class_value);
  }
  ARL::tagSplitItems all;
  ARL::order_take_groups(groups, groups.transaction_count(), all);
  return unpack(all);
}

// The bytes cut into pieces of about piece_bytes at row ends.
std::vector<std::string> pieces_of(std::string_view bytes, std::size_t piece_bytes) {
  std::vector<std::string> pieces;
  while (!bytes.empty()) {
    std::size_t cut = 0;
    for (std::size_t size = piece_bytes; cut == 0 && size < bytes.size(); size *= 2) {
      cut = ARL::row_cut(bytes.substr(0, size));
    }
    if (cut == 0) cut = bytes.size();
    pieces.emplace_back(bytes.substr(0, cut));
    bytes.remove_prefix(cut);
  }
  return pieces;
}

struct tagHashing {
  const char* name;
  std::function<std::uint64_t(std::string_view key)> hash;
};

const std::vector<tagHashing>& hashings() {
  static const std::vector<tagHashing> kHashings = {
      {"the keys' own hashes", [](std::string_view key) { return ARL::piece_key_hash(key); }},
      {"every key alike: one bucket holds everything", [](std::string_view) { return 0; }},
      {"a hash per key length: keys that collide",
       [](std::string_view key) { return std::uint64_t{key.size()} * 0x9e3779b97f4a7c15u; }},
      {"the ends of the range: the first and the last bucket",
       [](std::string_view key) {
         return key.size() % 2 == 0 ? 0 : std::numeric_limits<std::uint64_t>::max();
       }},
  };
  return kHashings;
}

// Gathers the rows of csv through buckets as a source does: pieces parsed, their runs spread
// over shards and buckets by hashing, each shard grouped, the shards merged in parts ranges of run
// numbers and laid out.
Transactions through_buckets(const std::string& csv, std::size_t piece_bytes,
                             const tagHashing& hashing, std::size_t shards, std::size_t buckets,
                             std::uint64_t expected_bytes, std::size_t parts) {
  ARL::tagOrderColumns columns;
  columns.item = "item";
  columns.transaction = {"id"};
  columns.class_column = "cls";
  ARL::tagPieceShape shape;
  shape.columns = &columns;
  shape.shards = shards;
  std::vector<ARL::tagKeyBuckets> gathered(shards);
  for (ARL::tagKeyBuckets& shard : gathered) {
    ARL::key_buckets_start(shard, buckets, expected_bytes / shards);
  }
  std::uint64_t runs = 0;
  bool at_start = true;
  for (const std::string& piece : pieces_of(csv, piece_bytes)) {
    ARL::tagPieceRuns parsed;
    ARL::parse_order_piece(shape, piece, std::exchange(at_start, false), 0, parsed);
    EXPECT_TRUE(parsed.status.ok) << parsed.status.message;
    if (!parsed.keyed) continue;
    for (std::size_t r = 0; r < parsed.run_count(); ++r) {
      parsed.hashes[r] = hashing.hash(ARL::piece_run_key(parsed, r));
    }
    ARL::piece_group_shards(shards, parsed);
    ARL::key_buckets_spread(parsed, shards, buckets);
    for (std::size_t s = 0; s < shards; ++s) ARL::key_buckets_add(gathered[s], parsed, s, runs);
    runs += parsed.run_count();
  }
  for (ARL::tagKeyBuckets& shard : gathered) ARL::key_buckets_group(shard);
  std::vector<std::size_t> from = ARL::key_buckets_below(gathered, 0);
  std::vector<std::uint64_t> places;
  for (std::size_t k = 1; k <= parts; ++k) {
    const std::vector<std::size_t> to =
        ARL::key_buckets_below(gathered, k == parts ? runs : runs / parts * k);
    std::size_t count = 0;
    for (std::size_t s = 0; s < shards; ++s) count += to[s] - from[s];
    const std::size_t at = places.size();
    places.resize(at + count);
    ARL::key_buckets_merge(gathered, from, to, places.data() + at);
    from = to;
  }
  ARL::tagSplitItems all;
  ARL::key_buckets_lay_out(gathered, places, all);
  return unpack(all);
}

TEST(KeyBuckets, GiveTheTransactionsOfRowsAddedOneAtATime) {
  const struct {
    const char* name;
    std::size_t rows;
    std::size_t shards;
    std::size_t buckets;
    std::size_t piece_bytes;
    std::uint64_t expected_bytes;
    std::size_t parts;
  } kCases[] = {
      {"no rows", 0, 3, 4, 64, 0, 2},
      {"one bucket, one shard", 400, 1, 1, 64, 0, 1},
      {"two buckets, pieces of a row or two", 400, 1, 2, 8, 0, 3},
      {"many buckets, a few shards", 3000, 3, 7, 200, 0, 4},
      {"more buckets than keys, more parts than runs", 300, 5, 4096, 100, 0, 1000},
      {"buckets given room ahead", 3000, 4, 16, 1000, 100000, 2},
      {"buckets given too little room", 3000, 2, 16, 1000, 40, 1},
  };
  for (const auto& c : kCases) {
    const std::vector<tagRow> rows = random_rows(c.rows, static_cast<unsigned>(c.rows + c.shards));
    const std::string csv = csv_of(rows);
    const Transactions want = one_at_a_time(rows);
    for (const tagHashing& hashing : hashings()) {
      SCOPED_TRACE(std::string(c.name) + "; " + hashing.name);
      EXPECT_EQ(through_buckets(csv, c.piece_bytes, hashing, c.shards, c.buckets, c.expected_bytes,
                                c.parts),
                want);
    }
  }
}

// The source's transactions at every slice size (a chunk taken whole, a part of one, several, all
// at once) on one thread and on several.
TEST(KeyBuckets, TheSourceHandsOutTheTransactionsInTheOrderTheirKeysFirstCame) {
  const std::vector<tagRow> rows = random_rows(5000, 5);
  const Transactions want = one_at_a_time(rows);
  const tagTempDir dir;
  const std::string file = dir.write("rows.csv", csv_of(rows)).string();
  ARL::tagOrderColumns columns;
  columns.item = "item";
  columns.transaction = {"id"};
  columns.class_column = "cls";
  for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
    for (const std::size_t slice :
         {std::size_t{1}, std::size_t{7}, std::size_t{1000}, ARL::kWholeDataset}) {
      for (const std::size_t asked : {slice, slice + 3}) {
        if (slice == ARL::kWholeDataset && asked != slice) continue;
        SCOPED_TRACE(std::to_string(threads) + " threads, slices of " + std::to_string(slice) +
                     ", batches of " + std::to_string(asked));
        ARL::tagOrderSource source;
        ASSERT_TRUE(ARL::open_order_source(
                        file, columns,
                        {.threads = threads, .slice_size = slice, .piece_bytes = 300}, source)
                        .ok);
        const std::size_t batch_size =
            slice == ARL::kWholeDataset ? std::numeric_limits<std::size_t>::max() : asked;
        ARL::tagSplitItems all;
        for (;;) {
          ARL::tagSplitItems batch;
          ASSERT_TRUE(source.read(batch_size, batch).ok);
          ARL::split_append_transactions(batch, 0, batch.transaction_count(), all);
          if (batch.transaction_count() < batch_size) break;
        }
        EXPECT_EQ(unpack(all), want);
      }
    }
  }
}

}  // namespace
