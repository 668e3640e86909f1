#ifndef LODE_MINER_ORDERLINES_KEY_BUCKETS_H_
#define LODE_MINER_ORDERLINES_KEY_BUCKETS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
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
  // Per bucket, its runs back to back, each as the number of its first row's run (after the last
  // one of the bucket), its key, its items and its distinct class values; and that last number.
  std::vector<std::string> records;
  std::vector<std::uint64_t> last_run;
  // The transactions, bucket after bucket, each bucket's in the order its keys first came; per
  // transaction the number of the run its key first came in.
  tagSplitItems transactions;
  std::vector<std::uint64_t> first_runs;
  // The transactions' numbers in the order of their first runs: the order they are handed out in.
  std::vector<std::size_t> order;
};

// Returns the shard among shards (at most kMaxShards) of a key whose hash is hash.
std::uint8_t key_shard(std::uint64_t hash, std::size_t shards);

// Returns the bucket among buckets of a key whose hash is hash, within its shard among shards:
// by the bits of the hash that the shard leaves.
std::size_t key_bucket(std::uint64_t hash, std::size_t shards, std::size_t buckets);

// Empties buckets and makes them count buckets (at least 1).
void key_buckets_start(tagKeyBuckets& buckets, std::size_t count);

// Appends the runs of a parsed piece whose keys were hashed (runs.hashes), numbered from
// first_run on, to their buckets; with shard set, only the runs of that shard among shards.
// REQUIRES: runs.keyed, and no run numbered below those appended before.
void key_buckets_add(tagKeyBuckets& buckets, const tagPieceRuns& runs,
                     std::optional<std::uint8_t> shard, std::size_t shards,
                     std::uint64_t first_run);

// Groups every bucket's runs into transactions (their memory given back bucket by bucket) and
// puts them in the order of their first runs.
void key_buckets_group(tagKeyBuckets& buckets);

}  // namespace ARL

#endif  // LODE_MINER_ORDERLINES_KEY_BUCKETS_H_
