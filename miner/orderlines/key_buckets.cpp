#include "miner/orderlines/key_buckets.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "miner/orderlines/key_index.h"

namespace ARL {

namespace {

// A run's record in its bucket: numbers as 7 bits a byte, the high bit set on every byte but the
// last; the run's number less the bucket's last one, its key's length and bytes, its items' count
// and each one's length and bytes, then the same for its distinct class values.
void put_number(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>(0x80 | (value & 0x7f)));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

std::uint64_t get_number(const char*& at) {
  std::uint64_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    value |= std::uint64_t{byte & 0x7fu} << shift;
    if (byte < 0x80) return value;
  }
}

void put_bytes(std::string& out, std::string_view bytes) {
  put_number(out, bytes.size());
  out.append(bytes);
}

std::string_view get_bytes(const char*& at) {
  const auto size = static_cast<std::size_t>(get_number(at));
  const std::string_view bytes(at, size);
  at += size;
  return bytes;
}

// Makes room in out for about more bytes, growing by half rather than doubling: the buckets
// grow together, so what a doubling leaves unused would be a third of them all.
void make_room(std::string& out, std::size_t more) {
  if (out.size() + more <= out.capacity()) return;
  out.reserve(std::max(out.size() + more, out.capacity() + out.capacity() / 2));
}

std::string_view item_at(const tagSplitItems& items, std::size_t i) {
  const std::size_t start = i == 0 ? 0 : items.item_ends[i - 1];
  return std::string_view(items.bytes).substr(start, items.item_ends[i] - start);
}

// Appends run r of runs, numbered run, to bucket b.
void add_run(tagKeyBuckets& buckets, std::size_t b, const tagPieceRuns& runs, std::size_t r,
             std::uint64_t run) {
  std::string& out = buckets.records[b];
  const std::string_view key = piece_run_key(runs, r);
  const std::size_t first = r == 0 ? 0 : runs.items.transaction_ends[r - 1];
  const std::size_t items_end = runs.item_counts[r];
  const std::size_t classes_end = runs.items.transaction_ends[r];
  const std::size_t item_bytes =
      (items_end == 0 ? 0 : runs.items.item_ends[items_end - 1]) -
      (first == 0 ? 0 : runs.items.item_ends[first - 1]);
  make_room(out, 32 + key.size() + item_bytes + 10 * (items_end - first));
  put_number(out, run - buckets.last_run[b]);
  buckets.last_run[b] = run;
  put_bytes(out, key);
  put_number(out, items_end - first);
  for (std::size_t i = first; i < items_end; ++i) put_bytes(out, item_at(runs.items, i));
  // The first and the last run keep their class values apart, as they may go on in the next
  // piece; the others hold theirs after their items.
  if (r == 0 || r + 1 == runs.run_count()) {
    const std::vector<std::string>& values = r == 0 ? runs.first_classes : runs.last_classes;
    put_number(out, values.size());
    for (const std::string& value : values) put_bytes(out, value);
  } else {
    put_number(out, classes_end - items_end);
    for (std::size_t i = items_end; i < classes_end; ++i) put_bytes(out, item_at(runs.items, i));
  }
}

// What grouping a bucket reuses from one bucket to the next.
struct tagGroupScratch {
  tagKeyIndex keys;
  // Per record, where it continues after its key, and its transaction.
  std::vector<std::size_t> offsets;
  std::vector<std::uint32_t> owners;
  // Per transaction of the bucket, where its records start in sorted; then its records.
  std::vector<std::size_t> starts;
  std::vector<std::size_t> sorted;
  std::vector<std::string_view> classes;
};

// Groups the records of bucket b into transactions appended to buckets.transactions, and frees
// them.
void group_bucket(tagKeyBuckets& buckets, std::size_t b, tagGroupScratch& scratch) {
  std::string records = std::move(buckets.records[b]);
  buckets.records[b] = std::string();
  if (records.empty()) return;
  key_index_clear(scratch.keys);
  scratch.offsets.clear();
  scratch.owners.clear();
  scratch.starts.clear();
  const char* const begin = records.data();
  const char* const end = begin + records.size();
  std::uint64_t run = 0;
  // The records' keys, numbered in the order they first came, and their transactions counted.
  for (const char* at = begin; at < end;) {
    run += get_number(at);
    const std::string_view key = get_bytes(at);
    bool added = false;
    const std::uint32_t t = key_index_find_or_add(scratch.keys, key, added);
    if (added) {
      buckets.first_runs.push_back(run);
      scratch.starts.push_back(0);
    }
    scratch.offsets.push_back(static_cast<std::size_t>(at - begin));
    scratch.owners.push_back(t);
    ++scratch.starts[t];
    for (std::uint64_t n = get_number(at); n > 0; --n) get_bytes(at);
    for (std::uint64_t n = get_number(at); n > 0; --n) get_bytes(at);
  }
  // The records sorted by transaction, each transaction's in the order they came.
  std::size_t sum = 0;
  for (std::size_t& start : scratch.starts) sum += std::exchange(start, sum);
  scratch.starts.push_back(sum);
  scratch.sorted.resize(scratch.offsets.size());
  for (std::size_t i = 0; i < scratch.offsets.size(); ++i) {
    scratch.sorted[scratch.starts[scratch.owners[i]]++] = scratch.offsets[i];
  }
  // Each start moved to the next transaction's: the first starts at 0 again.
  tagSplitItems& out = buckets.transactions;
  std::size_t from = 0;
  for (std::size_t t = 0; t + 1 < scratch.starts.size(); ++t) {
    const std::size_t to = scratch.starts[t];
    for (std::size_t k = from; k < to; ++k) {
      const char* at = begin + scratch.sorted[k];
      for (std::uint64_t n = get_number(at); n > 0; --n) split_add_item(out, get_bytes(at));
    }
    scratch.classes.clear();
    for (std::size_t k = from; k < to; ++k) {
      const char* at = begin + scratch.sorted[k];
      for (std::uint64_t n = get_number(at); n > 0; --n) get_bytes(at);
      for (std::uint64_t n = get_number(at); n > 0; --n) {
        const std::string_view value = get_bytes(at);
        if (std::find(scratch.classes.begin(), scratch.classes.end(), value) ==
            scratch.classes.end()) {
          scratch.classes.push_back(value);
          split_add_item(out, value);
        }
      }
    }
    split_end_transaction(out);
    from = to;
  }
}

}  // namespace

std::uint8_t key_shard(std::uint64_t hash, std::size_t shards) {
  const std::uint64_t high = hash >> 32;
  return static_cast<std::uint8_t>((high * shards) >> 32);
}

std::size_t key_bucket(std::uint64_t hash, std::size_t shards, std::size_t buckets) {
  const std::uint64_t left = ((hash >> 32) * shards) & 0xffffffffu;
  return static_cast<std::size_t>((left * buckets) >> 32);
}

void key_buckets_start(tagKeyBuckets& buckets, std::size_t count) {
  buckets = tagKeyBuckets{};
  buckets.records.resize(std::max<std::size_t>(count, 1));
  buckets.last_run.assign(buckets.records.size(), 0);
}

void key_buckets_add(tagKeyBuckets& buckets, const tagPieceRuns& runs,
                     std::optional<std::uint8_t> shard, std::size_t shards,
                     std::uint64_t first_run) {
  const std::size_t count = buckets.records.size();
  for (std::size_t r = 0; r < runs.run_count(); ++r) {
    const std::uint64_t hash = runs.hashes[r];
    if (shard && key_shard(hash, shards) != *shard) continue;
    add_run(buckets, key_bucket(hash, shards, count), runs, r, first_run + r);
  }
}

void key_buckets_group(tagKeyBuckets& buckets) {
  tagGroupScratch scratch;
  for (std::size_t b = 0; b < buckets.records.size(); ++b) group_bucket(buckets, b, scratch);
  // Within a bucket the transactions are in the order of their first runs already; across the
  // buckets they are sorted by them.
  std::vector<std::pair<std::uint64_t, std::size_t>> firsts(buckets.first_runs.size());
  for (std::size_t t = 0; t < firsts.size(); ++t) firsts[t] = {buckets.first_runs[t], t};
  std::sort(firsts.begin(), firsts.end());
  buckets.order.resize(firsts.size());
  for (std::size_t t = 0; t < firsts.size(); ++t) buckets.order[t] = firsts[t].second;
}

}  // namespace ARL
