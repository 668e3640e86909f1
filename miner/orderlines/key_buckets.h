#ifndef LODE_MINER_ORDERLINES_KEY_BUCKETS_H_
#define LODE_MINER_ORDERLINES_KEY_BUCKETS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "miner/orderlines/piece_rows.h"
#include "miner/slicing/split_items.h"

namespace ARL {

// Runs of order lines that may lie anywhere in the input, gathered into transactions in two
// passes that each keep to the cache: the runs are first appended, as they come, to buckets by
// the hash of their key, so that a run costs a store at the end of its bucket; once the input has
// ended each bucket's runs are grouped by key with an index of that bucket's keys alone, small
// enough to stay in the cache, and the transactions laid out one after another with their items
// together. What they make is what order_add_row makes of the same rows one at a time.

// The buckets a shard of keys spreads its runs over by default: enough that a bucket's keys fit
// in the cache for inputs of tens of millions of keys, few enough that the ends of the buckets
// being written fit in it as well.
inline constexpr std::size_t kKeyBuckets = 4096;

struct tagKeyBuckets {
  // A bucket's runs back to back, each as its number (after the bucket's last one), its key, its
  // items and its distinct class values; and that last number.
  struct tagBucket {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
    std::uint64_t last_run = 0;
  };
  std::vector<tagBucket> buckets;
  // The room a bucket takes at its first run: what it is expected to hold in all, so that it
  // seldom grows (a copy of all it holds).
  std::size_t first_room = 0;
  // The transactions, bucket after bucket, each bucket's in the order its keys first came: each
  // as the count of its items and each item's length and bytes (numbers as in a run's record),
  // back to back in packed, starting where starts says; per transaction the number of the run
  // its key first came in.
  std::string packed;
  std::vector<std::size_t> starts;
  std::vector<std::uint64_t> first_runs;
  // The transactions' numbers in the order of their first runs: the order they are handed out in.
  std::vector<std::size_t> order;
};

// Returns the bucket among buckets of a key whose hash is hash, within its shard among shards:
// by the bits of the hash that the shard leaves.
std::size_t key_bucket(std::uint64_t hash, std::size_t shards, std::size_t buckets);

// Empties buckets and makes them count buckets (at least 1), which are to hold about
// expected_bytes of runs between them (0 when not known): the data's bytes, say.
void key_buckets_start(tagKeyBuckets& buckets, std::size_t count, std::uint64_t expected_bytes = 0);

// Writes the runs of a parsed piece whose keys were hashed and sharded (runs.hashes,
// runs.shard_runs, with shards shards) into runs.shard_records, each shard's back to back with
// the bucket among buckets of the run's key, so that a shard takes its runs in one pass over
// bytes the piece's parse wrote. Runs on the piece's thread, before the shards take it.
void key_buckets_spread(tagPieceRuns& runs, std::size_t shards, std::size_t buckets);

// Appends the runs of shard of a spread piece (key_buckets_spread, with as many buckets as
// buckets has), numbered from first_run on, to their buckets.
// REQUIRES: no run numbered below those appended before.
void key_buckets_add(tagKeyBuckets& buckets, const tagPieceRuns& runs, std::size_t shard,
                     std::uint64_t first_run);

// Groups every bucket's runs into transactions (their memory given back bucket by bucket) and
// puts them in the order of their first runs.
void key_buckets_group(tagKeyBuckets& buckets);

// Returns, per shard (shards[s].order grouped), how many of its transactions have a first run
// below run.
std::vector<std::size_t> key_buckets_below(std::span<const tagKeyBuckets> shards,
                                           std::uint64_t run);

// Writes the places of the transactions of every shard s from from[s] to to[s] in its order
// (key_buckets_below) to places, merged in the order of their first runs: each as its number
// within its shard, shifted up by 8 bits, and its shard.
// REQUIRES: places has room for them all.
void key_buckets_merge(std::span<const tagKeyBuckets> shards, std::span<const std::size_t> from,
                       std::span<const std::size_t> to, std::uint64_t* places);

// Appends the transactions at places (as key_buckets_merge gives them) to out, in that order.
void key_buckets_lay_out(std::span<const tagKeyBuckets> shards,
                         std::span<const std::uint64_t> places, tagSplitItems& out);

}  // namespace ARL

#endif  // LODE_MINER_ORDERLINES_KEY_BUCKETS_H_
