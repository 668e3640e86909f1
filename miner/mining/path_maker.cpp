#include "miner/mining/path_maker.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <optional>

#include "common/thread_team.h"
#include "miner/mining/class_index.h"
#include "miner/mining/popcount_clones.h"
#include "miner/mining/support.h"

namespace ARL {

namespace {

// The bytes a member's pruning memos may take, whatever the number of items.
constexpr std::size_t kMemoBytes = std::size_t{16} << 10;
constexpr std::size_t kMaxMemos = 64;
constexpr std::uint8_t kStays = 1;
constexpr std::uint8_t kLeaves = 2;

// A team gets one thread per this many records at most: below it the paths take less time than
// starting a thread, and every thread costs working space of the size of the tree.
constexpr std::size_t kRecordsPerThread = 128;

// Records are handed out this many at a time, so that a member that meets long walks takes
// fewer of them and the team ends together.
constexpr std::size_t kRecordsPerClaim = 8;

tagSupportIndex index_supports(const tagItemIds& ids) {
  tagSupportIndex index;
  const std::size_t n = ids.transaction_count();
  index.words = (n + 63) / 64;
  index.present.assign(ids.names.size() * index.words, 0);
  index.repeats.resize(ids.names.size());
  index.holding.assign(ids.names.size(), 0);
  index.last_word_mask = n % 64 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (n % 64)) - 1;

  // The bits of 64 transactions at a time are gathered in one word per item, a small array that
  // stays in the first-level cache, and then stored into the items' rows. A bit already set is a
  // repeat: rare, so the occurrences of a transaction that has one are counted afterwards.
  const std::size_t items = ids.names.size();
  const std::size_t words = index.words;
  std::vector<std::uint64_t> block(items, 0);
  std::uint64_t* const bits = block.data();
  std::uint32_t* const holding = index.holding.data();
  for (std::size_t w = 0; w < words; ++w) {
    for (std::size_t j = w * 64; j < std::min(n, w * 64 + 64); ++j) {
      const auto tj = static_cast<std::uint32_t>(j);
      const std::span<const std::uint32_t> t = ids.transaction(j);
      const std::uint64_t bit = std::uint64_t{1} << (j % 64);
      std::uint64_t repeat = 0;
      for (const std::uint32_t x : t) {
        const std::uint64_t had = bits[x] & bit;
        repeat |= had;
        bits[x] |= bit;
        holding[x] += had == 0 ? 1 : 0;
      }
      if (repeat == 0) continue;
      for (const std::uint32_t x : t) {
        std::vector<tagRepeat>& list = index.repeats[x];
        if (!list.empty() && list.back().transaction == tj) continue;
        const auto times = static_cast<std::uint32_t>(std::count(t.begin(), t.end(), x));
        if (times > 1) list.push_back({tj, times});
      }
    }
    for (std::size_t x = 0; x < items; ++x) {
      index.present[x * words + w] = block[x];
      block[x] = 0;
    }
  }
  return index;
}

// Returns what fp_count_ids returns for the transactions that index was made of: per item, the
// transactions that hold it and the further occurrences of its repeats.
std::vector<std::uint64_t> count_occurrences(const tagSupportIndex& index) {
  std::vector<std::uint64_t> counts(index.holding.begin(), index.holding.end());
  for (std::size_t x = 0; x < counts.size(); ++x) {
    for (const tagRepeat& r : index.repeats[x]) counts[x] += r.times - 1;
  }
  return counts;
}

// The walk from start towards the root: each item once, in visiting order. At a node whose next
// same-item node outweighs its parent the walk steps sideways to that node. It ends at the root's
// item, or at a node it has already visited (possible only where a transaction repeats an item).
void walk_up(const tagIdTree& tree, std::uint32_t null_id, std::uint32_t start,
             tagPathScratch& scratch, std::vector<std::uint32_t>& path) {
  const std::uint32_t stamp = ++scratch.stamp;
  for (std::uint32_t n = start; n != 0 && tree.item[n] != null_id && scratch.visited[n] != stamp;) {
    scratch.visited[n] = stamp;
    const std::uint32_t x = tree.item[n];
    if (scratch.on_path[x] != stamp) {
      scratch.on_path[x] = stamp;
      path.push_back(x);
    }
    const std::uint32_t parent = tree.parent[n];
    const std::uint32_t next = tree.next[n];
    n = next != kNoId && tree.count[parent] < tree.count[next] ? next : parent;
  }
}

// Removes from path the non-class items whose candidate (the path's classes followed by the item)
// is contained in no more than bound transactions. Always inlined into the two entries below, so
// that each is compiled with its own instruction set.
[[gnu::always_inline]] inline void prune_path_inline(std::vector<std::uint32_t>& path,
                                                     const std::vector<char>& is_class,
                                                     const tagSupportIndex& index, double bound,
                                                     tagPathScratch& scratch) {
  auto& common = scratch.common;
  auto& others = scratch.others;
  common.clear();
  others.clear();
  for (const std::uint32_t x : path) (is_class[x] != 0 ? common : others).push_back(x);
  if (others.empty()) return;

  // A failing item is marked with the stamp of the walk that made the path, so that the path can
  // be cut in one pass without sorting its items first.
  const std::uint32_t stamp = scratch.stamp;
  auto& failed = scratch.failed;
  bool any_failed = false;
  const auto fail = [&](std::uint32_t x) {
    failed[x] = stamp;
    any_failed = true;
  };
  const auto cut = [&] {
    if (!any_failed) return;
    std::erase_if(path, [&failed, stamp](std::uint32_t x) { return failed[x] == stamp; });
  };

  // The items that an earlier path with the same classes decided need no test.
  auto& class_set = scratch.class_set;
  class_set.assign(common.begin(), common.end());
  std::sort(class_set.begin(), class_set.end());
  tagPruneMemo* memo = nullptr;
  // Compared element by element: the sets hold a class or two, too few for a library call.
  const auto same_set = [&class_set](const std::vector<std::uint32_t>& classes) {
    if (classes.size() != class_set.size()) return false;
    for (std::size_t i = 0; i < classes.size(); ++i) {
      if (classes[i] != class_set[i]) return false;
    }
    return true;
  };
  for (tagPruneMemo& m : scratch.memos) {
    if (same_set(m.classes)) {
      memo = &m;
      break;
    }
  }
  if (memo == nullptr && scratch.memos.size() < scratch.memo_limit) {
    memo = &scratch.memos.emplace_back();
    memo->classes = class_set;
    memo->outcome.assign(is_class.size(), 0);
  }
  auto& untested = scratch.untested;
  untested.clear();
  for (const std::uint32_t x : others) {
    const std::uint8_t known = memo != nullptr ? memo->outcome[x] : 0;
    if (known == kLeaves) fail(x);
    if (known == 0) untested.push_back(x);
  }
  if (untested.empty()) {
    cut();
    return;
  }

  const std::size_t words = index.words;
  const std::uint32_t need = static_cast<std::uint32_t>(common.size()) + 1;
  // held(t), the sum of m(t, c) over the path's classes c, decides what t still needs: one short
  // of the candidate size, t counts when it holds x once; already at it, when it lacks x.
  const bool classes_once = std::all_of(
      common.begin(), common.end(), [&index](std::uint32_t c) { return index.repeats[c].empty(); });
  auto& held = scratch.held;
  if (classes_once) {
    // No class of the path occurs twice in a transaction: held(t) counts the classes t holds, so
    // t is one short exactly when it holds them all, and never complete.
    std::fill(scratch.one_short.begin(), scratch.one_short.end(), ~std::uint64_t{0});
    scratch.one_short.back() &= index.last_word_mask;
    for (const std::uint32_t c : common) {
      const std::uint64_t* bits = &index.present[c * words];
      for (std::size_t w = 0; w < words; ++w) scratch.one_short[w] &= bits[w];
    }
  } else {
    std::fill(held.begin(), held.end(), 0);
    for (const std::uint32_t c : common) {
      const std::uint64_t* bits = &index.present[c * words];
      for (std::size_t w = 0; w < words; ++w) {
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
          ++held[w * 64 + static_cast<std::size_t>(std::countr_zero(word))];
        }
      }
      for (const tagRepeat& r : index.repeats[c]) held[r.transaction] += r.times - 1;
    }
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t one_short = 0;
      std::uint64_t complete = 0;
      const std::size_t end = std::min(held.size(), w * 64 + 64);
      for (std::size_t j = w * 64; j < end; ++j) {
        const std::uint64_t bit = std::uint64_t{1} << (j % 64);
        if (held[j] + 1 == need) one_short |= bit;
        if (held[j] == need) complete |= bit;
      }
      scratch.one_short[w] = one_short;
      scratch.complete[w] = complete;
    }
  }
  const auto held_of = [&](std::uint32_t t) {
    if (!classes_once) return held[t];
    std::uint32_t h = 0;
    for (const std::uint32_t c : common) {
      h += static_cast<std::uint32_t>((index.present[c * words + t / 64] >> (t % 64)) & 1);
    }
    return h;
  };

  const auto decide = [&](std::uint32_t x, bool leaves) {
    if (leaves) fail(x);
    if (memo != nullptr) memo->outcome[x] = leaves ? kLeaves : kStays;
  };
  for (const std::uint32_t x : untested) {
    // Without a repeated class only transactions that hold x can count, so an item held by too
    // few fails at once: the common case of the many rare items of long transactions.
    if (classes_once && static_cast<double>(index.holding[x]) <= bound) {
      decide(x, true);
      continue;
    }
    const std::uint64_t* bits = &index.present[x * words];
    // Once each: the transactions one short that hold x, and those already complete without it.
    std::int64_t support = 0;
    for (std::size_t w = 0; w < words; ++w) {
      support += __builtin_popcountll(scratch.one_short[w] & bits[w]);
    }
    if (!classes_once) {
      for (std::size_t w = 0; w < words; ++w) {
        support += __builtin_popcountll(scratch.complete[w] & ~bits[w]);
      }
    }
    // A transaction holding x several times was counted as holding it once.
    for (const tagRepeat& r : index.repeats[x]) {
      const std::uint32_t h = held_of(r.transaction);
      support += (h + r.times == need ? 1 : 0) - (h + 1 == need ? 1 : 0);
    }
    decide(x, static_cast<double>(support) <= bound);
  }
  cut();
}

// The pruning on the x86-64 baseline, where a popcount is a library call, and with the popcount
// instruction; prune_path picks one by what the processor has.
void prune_path_baseline(std::vector<std::uint32_t>& path, const std::vector<char>& is_class,
                         const tagSupportIndex& index, double bound, tagPathScratch& scratch) {
  prune_path_inline(path, is_class, index, bound, scratch);
}

#if defined(LODE_POPCOUNT_CLONES)
[[gnu::target("popcnt")]] void prune_path_popcnt(std::vector<std::uint32_t>& path,
                                                 const std::vector<char>& is_class,
                                                 const tagSupportIndex& index, double bound,
                                                 tagPathScratch& scratch) {
  prune_path_inline(path, is_class, index, bound, scratch);
}
#endif

void prune_path(std::vector<std::uint32_t>& path, const std::vector<char>& is_class,
                const tagSupportIndex& index, double bound, tagPathScratch& scratch) {
#if defined(LODE_POPCOUNT_CLONES)
  if (has_popcount_instruction()) {
    prune_path_popcnt(path, is_class, index, bound, scratch);
    return;
  }
#endif
  prune_path_baseline(path, is_class, index, bound, scratch);
}

}  // namespace

tagPathMaker fp_make_path_maker(const tagSliceItems& transactions, const tagClassIndex& classes,
                                double support_ratio) {
  return fp_make_path_maker(intern_items(transactions), classes, support_ratio);
}

tagPathMaker fp_make_path_maker(tagItemIds ids, const tagClassIndex& classes,
                                double support_ratio) {
  assert(support_ratio > 0 && support_ratio <= 1);
  tagPathMaker maker;
  const std::size_t items = ids.names.size();
  maker.is_class.assign(items, 0);
  // The classes that occur here, in the order of their first entries in the class list. With few
  // classes each is looked up among the sorted items; otherwise each item is looked up in the
  // class index. The item names lie all over the dataset, so the cheaper side is the one with
  // fewer reads of them.
  auto& found = maker.classes;
  if (classes.distinct.size() * (std::bit_width(items) + 1) < items) {
    for (const auto& [name, position] : classes.distinct) {
      const std::uint32_t id = find_id(ids, name);
      if (id != kNoId) found.emplace_back(position, id);
    }
  } else {
    for (std::uint32_t id = 0; id < items; ++id) {
      const std::uint32_t position = classes.first_position.find(ids.names[id]);
      if (position != decltype(classes.first_position)::kEmpty) found.emplace_back(position, id);
    }
  }
  for (const auto& [position, id] : found) maker.is_class[id] = 1;
  std::sort(found.begin(), found.end());
  std::vector<std::uint32_t> class_ids;
  class_ids.reserve(found.size());
  for (const auto& [position, id] : found) class_ids.push_back(id);
  // The support index does not depend on the order of a transaction's items, and its counts are
  // the supports: made first, it spares a pass over the items to count them.
  maker.index = index_supports(ids);
  tagIdOrder order = fp_order_ids(count_occurrences(maker.index), class_ids);
  fp_order_stream(ids, order.rank);
  maker.records = std::move(order.supports);
  maker.tree = fp_build_id_tree(ids);
  maker.transactions = ids.transaction_count();
  maker.bound = support_ratio * static_cast<double>(maker.transactions);
  maker.null_id = ids.null_id;

  // The strongest node of every item in one pass: greatest count, lowest index among equals, the
  // root when no node of the item counts.
  const tagIdTree& tree = maker.tree;
  maker.strongest.assign(items, 0);
  std::vector<std::uint64_t> strongest_count(items, 0);
  // Without a branch: which node wins is data, and a branch on it is mispredicted half the time.
  for (std::uint32_t n = 1; n < tree.count.size(); ++n) {
    const std::uint32_t x = tree.item[n];
    const std::uint64_t take = std::uint64_t{0} - (tree.count[n] > strongest_count[x] ? 1 : 0);
    strongest_count[x] ^= (strongest_count[x] ^ tree.count[n]) & take;
    maker.strongest[x] ^= (maker.strongest[x] ^ n) & static_cast<std::uint32_t>(take);
  }
  maker.names = std::move(ids.names);
  return maker;
}

std::uint64_t fp_path_maker_bytes(std::uint64_t transactions, std::uint64_t nodes,
                                  std::uint64_t distinct, std::size_t threads) {
  const std::uint64_t n = transactions;
  const std::uint64_t words = (n + 63) / 64;
  // The support index: the bitsets, and per item its repeats' list and count of holders; the
  // strongest nodes.
  const std::uint64_t index =
      distinct * words * 8 + distinct * (sizeof(std::vector<tagRepeat>) + 16);
  // The tree: a count, an item, a parent and a next node per node; the lookup of the nodes that
  // start a transaction's new branch, about one per transaction, at two slots an entry.
  const std::uint64_t tree = nodes * (8 + 4 + 4 + 4) + n * 2 * 16;
  // A member's scratch (fp_make_path_scratch).
  const std::uint64_t scratch = nodes * 4 + distinct * 8 + n * 4 + words * 16;
  return index + tree + fit_team_to_work(threads, distinct, kRecordsPerThread) * scratch;
}

tagPathScratch fp_make_path_scratch(const tagPathMaker& maker) {
  tagPathScratch scratch;
  scratch.visited.assign(maker.tree.count.size(), 0);
  scratch.on_path.assign(maker.names.size(), 0);
  scratch.failed.assign(maker.names.size(), 0);
  scratch.held.assign(maker.transactions, 0);
  scratch.one_short.assign(maker.index.words, 0);
  scratch.complete.assign(maker.index.words, 0);
  scratch.memo_limit =
      std::min(kMaxMemos, kMemoBytes / std::max<std::size_t>(1, maker.names.size()));
  return scratch;
}

void fp_make_path(const tagPathMaker& maker, std::size_t record, tagPathScratch& scratch) {
  assert(record < maker.records.size());
  assert(scratch.visited.size() == maker.tree.count.size());
  std::vector<std::uint32_t>& path = scratch.path;
  path.clear();
  walk_up(maker.tree, maker.null_id, maker.strongest[maker.records[record]], scratch, path);
  prune_path(path, maker.is_class, maker.index, maker.bound, scratch);
}

std::size_t fp_path_team(const tagPathMaker& maker, std::size_t threads) {
  return fit_team_to_work(threads, maker.records.size(), kRecordsPerThread);
}

void fp_make_paths(const tagPathMaker& maker, std::size_t threads, const PathVisit& visit) {
  assert(threads >= 1);
  const std::size_t records = maker.records.size();
  std::atomic<std::size_t> next{0};
  run_team(fp_path_team(maker, threads), [&](std::size_t member) {
    std::optional<tagPathScratch> scratch;
    for (;;) {
      const std::size_t begin = next.fetch_add(kRecordsPerClaim, std::memory_order_relaxed);
      if (begin >= records) break;
      if (!scratch) scratch.emplace(fp_make_path_scratch(maker));
      for (std::size_t r = begin; r < std::min(records, begin + kRecordsPerClaim); ++r) {
        fp_make_path(maker, r, *scratch);
        visit(r, member, *scratch);
      }
    }
  });
}

}  // namespace ARL
