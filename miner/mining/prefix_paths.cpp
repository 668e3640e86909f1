#include "miner/mining/prefix_paths.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <optional>

#include "miner/mining/id_tree.h"
#include "miner/mining/item_ids.h"
#include "miner/mining/omp_errors.h"
#include "miner/mining/support.h"

namespace ARL {
namespace {

// Below this many items a call's paths take less time than starting a thread team, so the
// extraction loop runs on the calling thread alone.
constexpr std::ptrdiff_t kParallelPaths = 256;

// An occurrence of an item more than once in one transaction.
struct tagRepeat {
  std::uint32_t transaction;
  std::uint32_t times;
};

// What the support tests read, made once per call and shared read-only by the loop.
//
// The pruning test counts the transactions t for which union_vec(t, candidate) (the elements of
// t that are in the candidate, repeats of t included) has as many elements as the candidate. The
// candidate's items are distinct, so with m(t, y) the number of times t holds y the test is
// sum over y in candidate of m(t, y) == size of candidate. Most transactions hold an item at most
// once, and there m is a presence bit: one bitset per item over the transactions answers the test
// for them. The few occurrences of an item more than once are listed per item and corrected one
// by one.
struct tagSupportIndex {
  std::size_t words = 0;                        // 64-bit words per bitset
  std::vector<std::uint64_t> present;           // item x: words [x * words, (x + 1) * words)
  std::vector<std::vector<tagRepeat>> repeats;  // per item, ascending transaction
  std::vector<std::uint32_t> holding;           // per item, the transactions that hold it
  std::uint64_t last_word_mask = 0;             // bits of the last word that are transactions
};

tagSupportIndex index_supports(const tagItemIds& ids) {
  tagSupportIndex index;
  const std::size_t n = ids.transaction_count();
  index.words = (n + 63) / 64;
  index.present.assign(ids.names.size() * index.words, 0);
  index.repeats.resize(ids.names.size());
  index.holding.assign(ids.names.size(), 0);
  index.last_word_mask = n % 64 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (n % 64)) - 1;

  std::vector<std::uint32_t> seen_in(ids.names.size(), kNoId);
  std::vector<std::uint32_t> times(ids.names.size(), 0);
  std::vector<std::uint32_t> touched;
  for (std::size_t j = 0; j < n; ++j) {
    const auto tj = static_cast<std::uint32_t>(j);
    touched.clear();
    for (const std::uint32_t x : ids.transaction(j)) {
      if (seen_in[x] != tj) {
        seen_in[x] = tj;
        times[x] = 0;
        touched.push_back(x);
        ++index.holding[x];
        index.present[x * index.words + j / 64] |= std::uint64_t{1} << (j % 64);
      }
      ++times[x];
    }
    for (const std::uint32_t x : touched) {
      if (times[x] > 1) index.repeats[x].push_back({tj, times[x]});
    }
  }
  return index;
}

// Per-thread working space of the extraction loop.
struct tagPathScratch {
  std::vector<std::uint32_t> visited;  // node -> stamp of the walk that visited it
  std::vector<std::uint32_t> on_path;  // id -> stamp of the walk whose path holds it
  std::uint32_t stamp = 0;
  std::vector<std::uint32_t> held;       // transaction -> sum of m(t, c) over the path's classes
  std::vector<std::uint64_t> one_short;  // transactions that lack exactly one candidate element
  std::vector<std::uint64_t> complete;   // transactions whose classes alone fill the candidate
  std::vector<std::uint32_t> common;
  std::vector<std::uint32_t> others;
  std::vector<std::uint32_t> failing;
  // The path under construction: walked and pruned here, then copied to its slot at its final
  // length, so that a long walk pruned to a few items does not keep its memory.
  std::vector<std::uint32_t> path;

  tagPathScratch(std::size_t nodes, std::size_t items, std::size_t transactions, std::size_t words)
      : visited(nodes, 0),
        on_path(items, 0),
        held(transactions, 0),
        one_short(words, 0),
        complete(words, 0) {}
};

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
// is contained in no more than bound transactions.
void prune_path(std::vector<std::uint32_t>& path, const std::vector<char>& is_class,
                const tagSupportIndex& index, double bound, tagPathScratch& scratch) {
  auto& common = scratch.common;
  auto& others = scratch.others;
  common.clear();
  others.clear();
  for (const std::uint32_t x : path) (is_class[x] != 0 ? common : others).push_back(x);
  if (others.empty()) return;
  std::sort(others.begin(), others.end());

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

  auto& failing = scratch.failing;
  failing.clear();
  for (const std::uint32_t x : others) {
    // Without a repeated class only transactions that hold x can count, so an item held by too
    // few fails at once: the common case of the many rare items of long transactions.
    if (classes_once && static_cast<double>(index.holding[x]) <= bound) {
      failing.push_back(x);
      continue;
    }
    const std::uint64_t* bits = &index.present[x * words];
    // Once each: the transactions one short that hold x, and those already complete without it.
    std::int64_t support = 0;
    for (std::size_t w = 0; w < words; ++w) {
      support += std::popcount(scratch.one_short[w] & bits[w]);
    }
    if (!classes_once) {
      for (std::size_t w = 0; w < words; ++w) {
        support += std::popcount(scratch.complete[w] & ~bits[w]);
      }
    }
    // A transaction holding x several times was counted as holding it once.
    for (const tagRepeat& r : index.repeats[x]) {
      const std::uint32_t h = held_of(r.transaction);
      support += (h + r.times == need ? 1 : 0) - (h + 1 == need ? 1 : 0);
    }
    if (static_cast<double>(support) <= bound) failing.push_back(x);
  }

  if (failing.empty()) return;
  std::erase_if(path, [&failing](std::uint32_t x) {
    return std::binary_search(failing.begin(), failing.end(), x);
  });
}

}  // namespace

tagClassIndex fp_index_classes(const ItemList& classes) {
  tagClassIndex index;
  index.first_position = decltype(index.first_position)(classes.size());
  for (std::size_t k = 0; k < classes.size(); ++k) {
    const auto position = static_cast<std::uint32_t>(k);
    if (index.first_position.try_emplace(classes[k], position).second) {
      index.distinct.emplace_back(classes[k], position);
    }
  }
  return index;
}

tagIdPaths fp_extract_id_paths(std::span<const ItemList> transactions, const tagClassIndex& classes,
                               double support_ratio) {
  return fp_extract_id_paths(view_slice_items(transactions), classes, support_ratio);
}

tagIdPaths fp_extract_id_paths(const tagSliceItems& transactions, const tagClassIndex& classes,
                               double support_ratio) {
  assert(support_ratio > 0 && support_ratio <= 1);
  tagItemIds ids = intern_items(transactions);
  tagIdPaths result;
  const std::size_t items = ids.names.size();
  result.is_class.assign(items, 0);
  // The classes that occur here, in the order of their first entries in the class list. With few
  // classes each is looked up among the sorted items; otherwise each item is looked up in the
  // class index. The item names lie all over the dataset, so the cheaper side is the one with
  // fewer reads of them.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> found;  // (class position, id)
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
  for (const auto& [position, id] : found) result.is_class[id] = 1;
  std::sort(found.begin(), found.end());
  std::vector<std::uint32_t> class_ids;
  class_ids.reserve(found.size());
  for (const auto& [position, id] : found) class_ids.push_back(id);
  const tagIdOrder order = fp_order_ids(fp_count_ids(ids), class_ids);
  fp_order_stream(ids, order.rank);
  const tagIdTree tree = fp_build_id_tree(ids);
  const tagSupportIndex index = index_supports(ids);
  const double bound = support_ratio * static_cast<double>(ids.transaction_count());

  // The strongest node of every item in one pass: greatest count, lowest index among equals, the
  // root when no node of the item counts.
  std::vector<std::uint32_t> strongest(items, 0);
  std::vector<std::uint64_t> strongest_count(items, 0);
  for (std::uint32_t n = 1; n < tree.count.size(); ++n) {
    const std::uint32_t x = tree.item[n];
    if (tree.count[n] > strongest_count[x]) {
      strongest[x] = n;
      strongest_count[x] = tree.count[n];
    }
  }

  // Each iteration fills the slot of its own record, so the paths stand in support order
  // whatever the team size.
  result.paths.resize(items);
  tagOmpErrors errors;
  const auto count = static_cast<std::ptrdiff_t>(items);
#pragma omp parallel if (count >= kParallelPaths)
  {
    std::optional<tagPathScratch> scratch;
    errors.capture(
        [&] { scratch.emplace(tree.count.size(), items, ids.transaction_count(), index.words); });
#pragma omp for schedule(static)
    for (std::ptrdiff_t r = 0; r < count; ++r) {
      if (!scratch) continue;
      errors.capture([&] {
        const std::uint32_t x = order.supports[static_cast<std::size_t>(r)];
        std::vector<std::uint32_t>& path = scratch->path;
        path.clear();
        walk_up(tree, ids.null_id, strongest[x], *scratch, path);
        prune_path(path, result.is_class, index, bound, *scratch);
        result.paths[static_cast<std::size_t>(r)].assign(path.begin(), path.end());
      });
    }
  }
  errors.rethrow();
  result.names = std::move(ids.names);
  return result;
}

TransactionList fp_extract_prefix_paths(TransactionList transactions, ItemList classes,
                                        double support_ratio) {
  const tagIdPaths mined =
      fp_extract_id_paths(transactions, fp_index_classes(classes), support_ratio);
  TransactionList paths;
  paths.reserve(mined.paths.size());
  for (const std::vector<std::uint32_t>& path : mined.paths) {
    ItemList& named = paths.emplace_back();
    named.reserve(path.size());
    for (const std::uint32_t x : path) named.emplace_back(mined.names[x]);
  }
  return paths;
}

}  // namespace ARL
