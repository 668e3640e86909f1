#include "miner/mining/support.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "miner/mining/popcount_clones.h"

namespace ARL {

namespace {

constexpr std::uint32_t kNoRank = kNoId;
constexpr std::uint32_t kNoGroup = kNoId;

// Ranks records by count, highest first; the stable sort keeps the given order among equal
// counts, so the ranking is the same on every run and thread count.
void rank_by_count(SupportList& records) {
  std::stable_sort(
      records.begin(), records.end(),
      [](const tagFpSuppCount& a, const tagFpSuppCount& b) { return a.count > b.count; });
}

// Scratch space of reorder_by_rank, kept between transactions to spare allocations.
template <typename T>
struct tagReorderScratch {
  // One entry per ranked element: rank << 32 | position, so that sorting them sorts by rank and
  // then position.
  std::vector<std::uint64_t> entries;
  std::vector<std::uint32_t> group_at;  // group of the item at a position
  std::vector<std::uint32_t> group_start;
  std::vector<T> sorted;
};

std::uint32_t rank_of_entry(std::uint64_t e) { return static_cast<std::uint32_t>(e >> 32); }
std::uint32_t position_of_entry(std::uint64_t e) { return static_cast<std::uint32_t>(e); }

// Gives t the order that the swap walk of fp_convert_stream leaves: for each ranked item of t in
// rank order, its first occurrence is swapped into the next place. rank_of(x) is the rank of x or
// kNoRank; distinct items have distinct ranks.
//
// Without repeats and unranked items this is a sort by rank. Otherwise the walk is replayed with
// one min-heap of positions per item: the element a swap moves out of the fill position is the
// first occurrence of its item (every earlier place already holds a placed item), so its heap
// loses the fill position and gains the one it is moved to.
template <typename T, typename RankFn>
void reorder_by_rank(std::span<T> t, RankFn rank_of, tagReorderScratch<T>& scratch) {
  auto& entries = scratch.entries;
  entries.clear();
  for (std::size_t p = 0; p < t.size(); ++p) {
    const std::uint32_t r = rank_of(t[p]);
    if (r != kNoRank) entries.push_back(std::uint64_t{r} << 32 | p);
  }
  std::sort(entries.begin(), entries.end());
  bool distinct = entries.size() == t.size();
  for (std::size_t i = 1; distinct && i < entries.size(); ++i) {
    distinct = rank_of_entry(entries[i - 1]) != rank_of_entry(entries[i]);
  }
  if (distinct) {
    bool in_place = true;
    for (std::size_t i = 0; in_place && i < entries.size(); ++i) {
      in_place = position_of_entry(entries[i]) == i;
    }
    if (in_place) return;
    auto& sorted = scratch.sorted;
    sorted.clear();
    for (const std::uint64_t e : entries) sorted.push_back(std::move(t[position_of_entry(e)]));
    std::move(sorted.begin(), sorted.end(), t.begin());
    return;
  }

  auto& group_at = scratch.group_at;
  auto& group_start = scratch.group_start;
  group_at.assign(t.size(), kNoGroup);
  group_start.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == 0 || rank_of_entry(entries[i - 1]) != rank_of_entry(entries[i])) {
      group_start.push_back(static_cast<std::uint32_t>(i));
    }
    group_at[position_of_entry(entries[i])] = static_cast<std::uint32_t>(group_start.size() - 1);
  }
  const auto groups = static_cast<std::uint32_t>(group_start.size());
  group_start.push_back(static_cast<std::uint32_t>(entries.size()));
  // Positions within a group are ascending, which makes each group a valid min-heap already.
  const auto later = [](std::uint64_t a, std::uint64_t b) {
    return position_of_entry(a) > position_of_entry(b);
  };
  std::uint32_t fill = 0;
  for (std::uint32_t g = 0; g < groups; ++g) {
    const std::uint32_t p = position_of_entry(entries[group_start[g]]);
    if (p != fill) {
      const std::uint32_t moved = group_at[fill];
      std::swap(t[p], t[fill]);
      std::swap(group_at[p], group_at[fill]);
      if (moved != kNoGroup && moved > g) {
        const auto first = entries.begin() + group_start[moved];
        const auto last = entries.begin() + group_start[moved + 1];
        std::pop_heap(first, last, later);
        *(last - 1) = (*(last - 1) & ~std::uint64_t{0xffffffff}) | p;
        std::push_heap(first, last, later);
      }
    }
    ++fill;
  }
}

// The swap walk of fp_convert_stream as written, for support lists that name an item twice.
void reorder_by_records(ItemList& t, const SupportList& supports) {
  std::size_t fill = 0;
  for (const tagFpSuppCount& r : supports) {
    const auto found = std::find(t.begin(), t.end(), r.item);
    if (found == t.end()) continue;
    if (fill >= t.size()) break;
    const auto at = static_cast<std::size_t>(found - t.begin());
    if (at != fill) std::swap(t[at], t[fill]);
    ++fill;
  }
}

// Whether rank gives each of the id_count ids a place of its own: a permutation of 0..n-1 on the
// first id_count entries.
[[maybe_unused]] bool ranks_are_distinct(const std::vector<std::uint32_t>& rank,
                                         std::size_t id_count) {
  if (rank.size() < id_count) return false;
  std::vector<char> seen(id_count, 0);
  for (std::size_t id = 0; id < id_count; ++id) {
    if (rank[id] >= id_count || seen[rank[id]] != 0) return false;
    seen[rank[id]] = 1;
  }
  return true;
}

// A sort by rank for transactions without repeats when the ranks are few: one bit per rank, set
// for each item, in place of comparing the items. With every id ranked and no repeat, sorting by
// rank is what the swap walk leaves (see reorder_by_rank).
struct tagRankMarks {
  std::vector<std::uint64_t> words;
  std::vector<std::uint32_t> before;  // per word, the bits set in the words below it
  std::vector<std::uint32_t> ranks;   // the ranks of a transaction's items, in its order
  std::vector<std::uint32_t> items;   // a copy of the transaction, placed from
  std::vector<std::uint64_t> rows;    // sort_by_counting's marks, four rows of words

  explicit tagRankMarks(std::size_t rank_count)
      : words((rank_count + 63) / 64, 0), before(words.size()) {}

  // Both ways of reading the marks back cost a pass over every word, a sort about log2(size)
  // steps an item.
  bool cheaper_than_sort(std::size_t size) const { return words.size() <= 2 * size; }

  // Sets the bit of each item's rank, keeping the ranks in ranks, and returns whether one was
  // found set already, a repeat. Noted without a branch, since the test rides on the same read.
  bool mark(std::span<const std::uint32_t> t, const std::uint32_t* rank) {
    ranks.resize(t.size());
    std::uint64_t repeat = 0;
    for (std::size_t p = 0; p < t.size(); ++p) {
      const std::uint32_t r = rank[t[p]];
      ranks[p] = r;
      const std::uint64_t bit = std::uint64_t{1} << (r % 64);
      repeat |= words[r / 64] & bit;
      words[r / 64] |= bit;
    }
    return repeat != 0;
  }

  void clear() { std::fill(words.begin(), words.end(), 0); }

  // Puts t into ascending rank by reading the set bits back lowest first, each a branch on the
  // bits left in its word; returns false, t unchanged, when t repeats an item.
  bool sort_by_reading(std::span<std::uint32_t> t, const std::uint32_t* rank,
                       const std::uint32_t* id_at) {
    if (mark(t, rank)) {
      clear();
      return false;
    }
    std::uint32_t* out = t.data();
    for (std::size_t w = 0; w < words.size(); ++w) {
      for (std::uint64_t word = words[w]; word != 0; word &= word - 1) {
        *out++ = id_at[w * 64 + static_cast<std::size_t>(std::countr_zero(word))];
      }
      words[w] = 0;
    }
    return true;
  }

  // The same by counting: an item's place is the number of marks below its rank, the marks of
  // the words below and of its own word under it, so every item is placed without a branch. The
  // bits are counted by popcount, so this pays where the processor has the instruction. The
  // marks are set in four rows, item p in row p % 4, and joined afterwards: a row's word is read
  // just after the store of an item before, so one row would chain every item's read to that
  // store. A repeat shows as fewer marks than items.
  [[gnu::always_inline]] inline bool sort_by_counting(std::span<std::uint32_t> t,
                                                      const std::uint32_t* rank) {
    const std::size_t size = t.size();
    const std::size_t row = words.size();
    ranks.resize(size);
    rows.resize(4 * row);
    std::uint64_t* const marks = rows.data();
    for (std::size_t p = 0; p < size; ++p) {
      const std::uint32_t r = rank[t[p]];
      ranks[p] = r;
      marks[(p % 4) * row + r / 64] |= std::uint64_t{1} << (r % 64);
    }
    std::uint32_t below = 0;
    for (std::size_t w = 0; w < row; ++w) {
      const std::uint64_t word =
          marks[w] | marks[row + w] | marks[2 * row + w] | marks[3 * row + w];
      words[w] = word;
      before[w] = below;
      below += static_cast<std::uint32_t>(__builtin_popcountll(word));
    }
    std::fill(rows.begin(), rows.end(), 0);
    if (below != size) {
      clear();
      return false;
    }
    items.assign(t.begin(), t.end());
    for (std::size_t p = 0; p < size; ++p) {
      const std::uint32_t r = ranks[p];
      const std::uint64_t under = words[r / 64] & ((std::uint64_t{1} << (r % 64)) - 1);
      t[before[r / 64] + static_cast<std::uint32_t>(__builtin_popcountll(under))] = items[p];
    }
    clear();
    return true;
  }
};

// The transactions of ids put into the order of rank (see fp_order_stream), those the marks
// cannot place by the general reordering. Always inlined into the two entries below, so that
// each is compiled with its own instruction set.
template <bool kCounting>
[[gnu::always_inline]] inline void order_transactions(tagItemIds& ids,
                                                      const std::vector<std::uint32_t>& rank,
                                                      const std::vector<std::uint32_t>& id_at) {
  tagRankMarks marks(ids.names.size());
  tagReorderScratch<std::uint32_t> scratch;
  for (std::size_t j = 0; j < ids.transaction_count(); ++j) {
    const std::span<std::uint32_t> t = ids.transaction(j);
    if (marks.cheaper_than_sort(t.size())) {
      if constexpr (kCounting) {
        if (marks.sort_by_counting(t, rank.data())) continue;
      } else {
        if (marks.sort_by_reading(t, rank.data(), id_at.data())) continue;
      }
    }
    reorder_by_rank(
        t, [&rank](std::uint32_t x) { return rank[x]; }, scratch);
  }
}

#if defined(LODE_POPCOUNT_CLONES)
void order_transactions_baseline(tagItemIds& ids, const std::vector<std::uint32_t>& rank,
                                 const std::vector<std::uint32_t>& id_at) {
  order_transactions<false>(ids, rank, id_at);
}

[[gnu::target("popcnt")]] void order_transactions_popcnt(tagItemIds& ids,
                                                         const std::vector<std::uint32_t>& rank,
                                                         const std::vector<std::uint32_t>& id_at) {
  order_transactions<true>(ids, rank, id_at);
}
#endif

}  // namespace

SupportList fp_get_supp_count(ItemList items, const TransactionList& transactions) {
  // One counter per distinct item; an item listed twice shares its counter.
  std::unordered_map<std::string_view, std::size_t> slot;
  slot.reserve(items.size());
  std::vector<std::uint64_t> totals;
  std::vector<std::size_t> slot_of(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto [at, added] = slot.try_emplace(items[i], totals.size());
    if (added) totals.push_back(0);
    slot_of[i] = at->second;
  }
  for (const ItemList& t : transactions) {
    for (const std::string& x : t) {
      const auto at = slot.find(x);
      if (at != slot.end()) ++totals[at->second];
    }
  }
  SupportList supports;
  supports.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    supports.push_back({totals[slot_of[i]], std::move(items[i])});
  }
  rank_by_count(supports);
  return supports;
}

void fp_convert_stream(SupportList supports, TransactionList& transactions,
                       const ItemList& classes) {
  // Step one picks, for each class entry, the first record of that item not picked before.
  std::unordered_map<std::string_view, std::vector<std::size_t>> records_of;
  for (std::size_t i = supports.size(); i-- > 0;) records_of[supports[i].item].push_back(i);
  const bool distinct = records_of.size() == supports.size();
  std::vector<char> picked(supports.size(), 0);
  SupportList ordered;
  ordered.reserve(supports.size());
  for (const std::string& k : classes) {
    const auto at = records_of.find(k);
    if (at == records_of.end() || at->second.empty()) continue;
    picked[at->second.back()] = 1;
    ordered.push_back(supports[at->second.back()]);
    at->second.pop_back();
  }
  rank_by_count(ordered);
  for (std::size_t i = 0; i < supports.size(); ++i) {
    if (picked[i] == 0) ordered.push_back(std::move(supports[i]));
  }

  if (!distinct) {
    for (ItemList& t : transactions) reorder_by_records(t, ordered);
    return;
  }
  std::unordered_map<std::string_view, std::uint32_t> rank;
  rank.reserve(ordered.size());
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    rank.emplace(ordered[i].item, static_cast<std::uint32_t>(i));
  }
  tagReorderScratch<std::string> scratch;
  for (ItemList& t : transactions) {
    reorder_by_rank(
        std::span<std::string>(t),
        [&rank](const std::string& x) {
          const auto at = rank.find(x);
          return at == rank.end() ? kNoRank : at->second;
        },
        scratch);
  }
}

std::vector<std::uint64_t> fp_count_ids(const tagItemIds& ids) {
  std::vector<std::uint64_t> counts(ids.names.size(), 0);
  for (const std::uint32_t x : ids.items) ++counts[x];
  return counts;
}

tagIdOrder fp_order_ids(const std::vector<std::uint64_t>& counts,
                        const std::vector<std::uint32_t>& class_ids) {
  tagIdOrder order;
  const auto size = static_cast<std::uint32_t>(counts.size());
  order.supports.resize(size);
  for (std::uint32_t i = 0; i < size; ++i) order.supports[i] = i;
  const auto higher = [&counts](std::uint32_t a, std::uint32_t b) { return counts[a] > counts[b]; };
  std::stable_sort(order.supports.begin(), order.supports.end(), higher);

  std::vector<char> is_class(size, 0);
  std::vector<std::uint32_t> stream;
  stream.reserve(size);
  for (const std::uint32_t k : class_ids) {
    if (k == kNoId || is_class[k] != 0) continue;
    is_class[k] = 1;
    stream.push_back(k);
  }
  std::stable_sort(stream.begin(), stream.end(), higher);
  for (const std::uint32_t x : order.supports) {
    if (is_class[x] == 0) stream.push_back(x);
  }
  order.rank.resize(size);
  for (std::uint32_t i = 0; i < size; ++i) order.rank[stream[i]] = i;
  return order;
}

void fp_order_stream(tagItemIds& ids, const std::vector<std::uint32_t>& rank) {
  assert(ranks_are_distinct(rank, ids.names.size()));
  const std::size_t n = ids.names.size();
  std::vector<std::uint32_t> id_at(n);
  for (std::uint32_t id = 0; id < n; ++id) id_at[rank[id]] = id;
#if defined(LODE_POPCOUNT_CLONES)
  if (has_popcount_instruction()) {
    order_transactions_popcnt(ids, rank, id_at);
    return;
  }
  order_transactions_baseline(ids, rank, id_at);
#else
  // Where the build has the popcount instruction anyway, counting is the cheaper way.
  order_transactions<true>(ids, rank, id_at);
#endif
}

}  // namespace ARL
