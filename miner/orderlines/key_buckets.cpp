#include "miner/orderlines/key_buckets.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "miner/orderlines/key_index.h"

namespace ARL {

namespace {

// A run's record in its bucket: numbers as 7 bits a byte, the high bit set on every byte but the
// last; the run's number less the bucket's last one, its key's length and bytes, its items' count
// and each one's length and bytes, then the same for its distinct class values.
char* put_number(char* out, std::uint64_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<char>(0x80 | (value & 0x7f));
    value >>= 7;
  }
  *out++ = static_cast<char>(value);
  return out;
}

std::uint64_t get_number(const char*& at) {
  std::uint64_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    value |= std::uint64_t{byte & 0x7fu} << shift;
    if (byte < 0x80) return value;
  }
}

char* put_bytes(char* out, std::string_view bytes) {
  out = put_number(out, bytes.size());
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

std::string_view get_bytes(const char*& at) {
  const auto size = static_cast<std::size_t>(get_number(at));
  const std::string_view bytes(at, size);
  at += size;
  return bytes;
}

// The bytes that put_number takes for value.
std::size_t number_bytes(std::uint64_t value) {
  std::size_t bytes = 1;
  for (; value >= 0x80; value >>= 7) ++bytes;
  return bytes;
}

// The most bytes a number takes.
constexpr std::size_t kNumberBytes = 10;

// Makes room in bucket for more bytes, growing by half rather than doubling: the buckets grow
// together, so what a doubling leaves unused would be a third of them all.
void make_room(tagKeyBuckets::tagBucket& bucket, std::size_t more, std::size_t first_room) {
  if (bucket.size + more <= bucket.capacity) return;
  const std::size_t capacity =
      std::max({bucket.size + more, bucket.capacity + bucket.capacity / 2,
                bucket.capacity == 0 ? first_room : std::size_t{0}, std::size_t{256}});
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
  if (bucket.size > 0) std::memcpy(bytes.get(), bucket.bytes.get(), bucket.size);
  bucket.bytes = std::move(bytes);
  bucket.capacity = capacity;
}

std::string_view item_at(const tagSplitItems& items, std::size_t i) {
  const std::size_t start = i == 0 ? 0 : items.item_ends[i - 1];
  return std::string_view(items.bytes).substr(start, items.item_ends[i] - start);
}

// Writes run r of runs as a record's body (all but its number) at out, which has room for it
// (body_bytes), and returns where it ends.
char* put_body(char* out, const tagPieceRuns& runs, std::size_t r) {
  const tagSplitItems& items = runs.items;
  const std::size_t first = r == 0 ? 0 : items.transaction_ends[r - 1];
  const std::size_t items_end = runs.item_counts[r];
  const std::size_t end = items.transaction_ends[r];
  out = put_bytes(out, piece_run_key(runs, r));
  out = put_number(out, items_end - first);
  for (std::size_t i = first; i < items_end; ++i) out = put_bytes(out, item_at(items, i));
  // The first and the last run keep their class values apart, as they may go on in the next
  // piece; the others hold theirs after their items.
  if (r == 0 || r + 1 == runs.run_count()) {
    const std::vector<std::string>& apart = r == 0 ? runs.first_classes : runs.last_classes;
    out = put_number(out, apart.size());
    for (const std::string& value : apart) out = put_bytes(out, value);
  } else {
    out = put_number(out, end - items_end);
    for (std::size_t i = items_end; i < end; ++i) out = put_bytes(out, item_at(items, i));
  }
  return out;
}

// The most bytes that put_body writes for run r of runs.
std::size_t body_bytes(const tagPieceRuns& runs, std::size_t r) {
  const tagSplitItems& items = runs.items;
  const std::size_t first = r == 0 ? 0 : items.transaction_ends[r - 1];
  const std::size_t end = items.transaction_ends[r];
  std::size_t most = (end == 0 ? 0 : items.item_ends[end - 1]) -
                     (first == 0 ? 0 : items.item_ends[first - 1]) + piece_run_key(runs, r).size() +
                     kNumberBytes * (3 + end - first);
  if (r == 0 || r + 1 == runs.run_count()) {
    for (const std::string& value : r == 0 ? runs.first_classes : runs.last_classes) {
      most += kNumberBytes + value.size();
    }
  }
  return most;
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
  // The items and then the distinct class values of a transaction.
  std::vector<std::string_view> items;
};

// Groups the records of bucket b into transactions appended to buckets.transactions, and frees
// them.
void group_bucket(tagKeyBuckets& buckets, std::size_t b, tagGroupScratch& scratch) {
  const tagKeyBuckets::tagBucket bucket = std::move(buckets.buckets[b]);
  buckets.buckets[b] = {};
  if (bucket.size == 0) return;
  key_index_clear(scratch.keys);
  scratch.offsets.clear();
  scratch.owners.clear();
  scratch.starts.clear();
  const char* const begin = bucket.bytes.get();
  const char* const end = begin + bucket.size;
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
  std::string& out = buckets.packed;
  std::vector<std::string_view>& items = scratch.items;
  std::size_t from = 0;
  for (std::size_t t = 0; t + 1 < scratch.starts.size(); ++t) {
    const std::size_t to = scratch.starts[t];
    items.clear();
    for (std::size_t k = from; k < to; ++k) {
      const char* at = begin + scratch.sorted[k];
      for (std::uint64_t n = get_number(at); n > 0; --n) items.push_back(get_bytes(at));
    }
    const std::size_t item_count = items.size();
    for (std::size_t k = from; k < to; ++k) {
      const char* at = begin + scratch.sorted[k];
      for (std::uint64_t n = get_number(at); n > 0; --n) get_bytes(at);
      for (std::uint64_t n = get_number(at); n > 0; --n) {
        const std::string_view value = get_bytes(at);
        if (std::find(items.begin() + static_cast<std::ptrdiff_t>(item_count), items.end(),
                      value) == items.end()) {
          items.push_back(value);
        }
      }
    }
    std::size_t bytes = number_bytes(items.size());
    for (const std::string_view item : items) bytes += number_bytes(item.size()) + item.size();
    buckets.starts.push_back(out.size());
    const std::size_t size = out.size();
    out.resize(size + bytes);
    char* write = put_number(out.data() + size, items.size());
    for (const std::string_view item : items) write = put_bytes(write, item);
    from = to;
  }
}

}  // namespace

std::size_t key_bucket(std::uint64_t hash, std::size_t shards, std::size_t buckets) {
  const std::uint64_t left = ((hash >> 32) * shards) & 0xffffffffu;
  return static_cast<std::size_t>((left * buckets) >> 32);
}

void key_buckets_start(tagKeyBuckets& buckets, std::size_t count, std::uint64_t expected_bytes) {
  buckets = tagKeyBuckets{};
  buckets.buckets.resize(std::max<std::size_t>(count, 1));
  // A run's record takes about the bytes of its row, and a little more for its numbers.
  buckets.first_room = static_cast<std::size_t>(expected_bytes / buckets.buckets.size() / 4 * 5);
}

void key_buckets_spread(tagPieceRuns& runs, std::size_t shards, std::size_t buckets) {
  runs.shard_records.resize(shards);
  for (std::string& records : runs.shard_records) records.clear();
  // A piece without rows has no runs to spread.
  if (runs.shard_starts.empty()) return;
  for (std::size_t s = 0; s < shards; ++s) {
    std::string& out = runs.shard_records[s];
    for (std::size_t k = runs.shard_starts[s]; k < runs.shard_starts[s + 1]; ++k) {
      const std::uint32_t r = runs.shard_runs[k];
      const std::size_t most = body_bytes(runs, r);
      const std::size_t size = out.size();
      out.resize(size + 3 * kNumberBytes + most);
      char* write = put_number(out.data() + size, key_bucket(runs.hashes[r], shards, buckets));
      write = put_number(write, r);
      // The body's length first, at its most bytes' width, so that it is known before it is
      // written.
      char* const length = write;
      write += number_bytes(most);
      char* const body = write;
      write = put_body(write, runs, r);
      const auto written = static_cast<std::size_t>(write - body);
      for (std::size_t n = number_bytes(most), value = written; n > 0; --n, value >>= 7) {
        length[number_bytes(most) - n] = static_cast<char>((value & 0x7f) | (n > 1 ? 0x80 : 0x00));
      }
      out.resize(static_cast<std::size_t>(write - out.data()));
    }
  }
}

void key_buckets_add(tagKeyBuckets& buckets, const tagPieceRuns& runs, std::size_t shard,
                     std::uint64_t first_run) {
  if (shard >= runs.shard_records.size()) return;
  const std::string& records = runs.shard_records[shard];
  for (const char* at = records.data(); at < records.data() + records.size();) {
    tagKeyBuckets::tagBucket& bucket = buckets.buckets[static_cast<std::size_t>(get_number(at))];
    const std::uint64_t run = first_run + get_number(at);
    const auto size = static_cast<std::size_t>(get_number(at));
    make_room(bucket, kNumberBytes + size, buckets.first_room);
    char* out = put_number(bucket.bytes.get() + bucket.size, run - bucket.last_run);
    bucket.last_run = run;
    std::memcpy(out, at, size);
    at += size;
    bucket.size = static_cast<std::size_t>(out + size - bucket.bytes.get());
  }
}

void key_buckets_group(tagKeyBuckets& buckets) {
  // The transactions take fewer bytes than the records they come from: room for them all is made
  // at once, as growing the string would copy it, and what is left unused is never touched.
  std::size_t records = 0;
  for (const tagKeyBuckets::tagBucket& bucket : buckets.buckets) records += bucket.size;
  buckets.packed.reserve(records);
  tagGroupScratch scratch;
  for (std::size_t b = 0; b < buckets.buckets.size(); ++b) group_bucket(buckets, b, scratch);
  // Within a bucket the transactions are in the order of their first runs already; across the
  // buckets they are sorted by them.
  std::vector<std::pair<std::uint64_t, std::size_t>> firsts(buckets.first_runs.size());
  for (std::size_t t = 0; t < firsts.size(); ++t) firsts[t] = {buckets.first_runs[t], t};
  std::sort(firsts.begin(), firsts.end());
  buckets.order.resize(firsts.size());
  for (std::size_t t = 0; t < firsts.size(); ++t) buckets.order[t] = firsts[t].second;
}

std::vector<std::size_t> key_buckets_below(std::span<const tagKeyBuckets> shards,
                                           std::uint64_t run) {
  std::vector<std::size_t> below;
  below.reserve(shards.size());
  for (const tagKeyBuckets& shard : shards) {
    below.push_back(static_cast<std::size_t>(
        std::partition_point(shard.order.begin(), shard.order.end(),
                             [&](std::size_t t) { return shard.first_runs[t] < run; }) -
        shard.order.begin()));
  }
  return below;
}

void key_buckets_merge(std::span<const tagKeyBuckets> shards, std::span<const std::size_t> from,
                       std::span<const std::size_t> to, std::uint64_t* places) {
  std::vector<std::size_t> next(from.begin(), from.end());
  // The first run of shard s's next transaction, or none when every one has its place.
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  const auto next_run = [&](std::size_t s) {
    const tagKeyBuckets& shard = shards[s];
    return next[s] < to[s] ? shard.first_runs[shard.order[next[s]]] : kNone;
  };
  for (;;) {
    std::size_t first = 0;
    std::uint64_t first_run = next_run(0);
    for (std::size_t s = 1; s < shards.size(); ++s) {
      if (const std::uint64_t run = next_run(s); run < first_run) {
        first = s;
        first_run = run;
      }
    }
    if (first_run == kNone) return;
    *places++ = std::uint64_t{shards[first].order[next[first]++]} << 8 | first;
  }
}

void key_buckets_lay_out(std::span<const tagKeyBuckets> shards,
                         std::span<const std::uint64_t> places, tagSplitItems& out) {
  const auto transaction = [&](std::uint64_t place) {
    const tagKeyBuckets& shard = shards[place & 0xff];
    return shard.packed.data() + shard.starts[static_cast<std::size_t>(place >> 8)];
  };
  // Sized first, so that the appends make no room as they go: the bytes are at most those
  // packed.
  std::size_t bytes = 0;
  std::size_t items = 0;
  for (const std::uint64_t place : places) {
    const tagKeyBuckets& shard = shards[place & 0xff];
    const auto t = static_cast<std::size_t>(place >> 8);
    const char* at = transaction(place);
    items += static_cast<std::size_t>(get_number(at));
    bytes +=
        (t + 1 < shard.starts.size() ? shard.starts[t + 1] : shard.packed.size()) - shard.starts[t];
  }
  out.bytes.reserve(out.bytes.size() + bytes);
  out.item_ends.reserve(out.item_ends.size() + items);
  out.transaction_ends.reserve(out.transaction_ends.size() + places.size());
  for (const std::uint64_t place : places) {
    const char* at = transaction(place);
    for (std::uint64_t n = get_number(at); n > 0; --n) split_add_item(out, get_bytes(at));
    split_end_transaction(out);
  }
}

}  // namespace ARL
