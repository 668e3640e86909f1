#include "miner/mining/class_shares.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <memory>
#include <optional>
#include <utility>

#include "common/core_count.h"
#include "miner/mining/path_maker.h"

namespace ARL {

namespace {

// The shares of a slice's classes while its paths are being made, written by every member of the
// team: a union is a bitset over the slice's item ids, grown by atomic ors, and a class's first
// path is known by the lowest record that holds it, so neither depends on which member made
// which path.
struct tagSliceFold {
  std::size_t words = 0;               // 64-bit words per union
  std::vector<std::uint32_t> slot_of;  // id -> the slot of its class, kNoId for other items
  std::unique_ptr<std::atomic<std::uint64_t>[]> unions;  // slot s: words [s * words, ...)
  std::unique_ptr<std::atomic<std::uint64_t>[]> path_count;
  std::unique_ptr<std::atomic<std::uint64_t>[]> first_record;
};

// One member's copy of the path it has just made, as bits: the words of the path touched, each
// word or-ed into the unions of the path's classes once instead of item by item.
struct tagPathBits {
  std::vector<std::uint64_t> bits;
  std::vector<std::uint32_t> touched;
};

tagSliceFold start_fold(const tagPathMaker& maker) {
  tagSliceFold fold;
  const std::size_t slots = maker.classes.size();
  fold.words = (maker.names.size() + 63) / 64;
  fold.slot_of.assign(maker.names.size(), kNoId);
  for (std::size_t s = 0; s < slots; ++s) {
    fold.slot_of[maker.classes[s].second] = static_cast<std::uint32_t>(s);
  }
  // Value-initialised: every union empty, every count 0.
  fold.unions = std::make_unique<std::atomic<std::uint64_t>[]>(slots * fold.words);
  fold.path_count = std::make_unique<std::atomic<std::uint64_t>[]>(slots);
  fold.first_record = std::make_unique<std::atomic<std::uint64_t>[]>(slots);
  for (std::size_t s = 0; s < slots; ++s) fold.first_record[s].store(~std::uint64_t{0});
  return fold;
}

void fold_path(tagSliceFold& fold, std::size_t record, const tagPathScratch& made,
               tagPathBits& local) {
  if (made.common.empty()) return;
  if (local.bits.empty()) local.bits.assign(fold.words, 0);
  local.touched.clear();
  for (const std::uint32_t x : made.path) {
    std::uint64_t& word = local.bits[x / 64];
    if (word == 0) local.touched.push_back(x / 64);
    word |= std::uint64_t{1} << (x % 64);
  }
  for (const std::uint32_t c : made.common) {
    const std::uint32_t s = fold.slot_of[c];
    fold.path_count[s].fetch_add(1, std::memory_order_relaxed);
    std::atomic<std::uint64_t>& first = fold.first_record[s];
    for (std::uint64_t seen = first.load(std::memory_order_relaxed);
         record < seen && !first.compare_exchange_weak(seen, record, std::memory_order_relaxed);) {
    }
    std::atomic<std::uint64_t>* unions = &fold.unions[s * fold.words];
    for (const std::uint32_t w : local.touched) {
      // Most paths add nothing new to a union that has seen a few: read before writing, so the
      // members share the words instead of fighting over them.
      if ((unions[w].load(std::memory_order_relaxed) & local.bits[w]) != local.bits[w]) {
        unions[w].fetch_or(local.bits[w], std::memory_order_relaxed);
      }
    }
  }
  for (const std::uint32_t w : local.touched) local.bits[w] = 0;
}

}  // namespace

std::vector<tagClassShare> fp_mine_slice(std::span<const ItemList> transactions,
                                         const tagClassIndex& classes, double support_ratio) {
  return fp_mine_slice(view_slice_items(transactions), classes, choose_thread_count(),
                       support_ratio);
}

std::vector<tagClassShare> fp_mine_slice(const tagSliceItems& transactions,
                                         const tagClassIndex& classes) {
  return fp_mine_slice(transactions, classes, choose_thread_count());
}

std::vector<tagClassShare> fp_mine_slice(const tagSliceItems& transactions,
                                         const tagClassIndex& classes, std::size_t threads,
                                         double support_ratio) {
  return fp_mine_slice(intern_items(transactions), classes, threads, support_ratio);
}

std::vector<tagClassShare> fp_mine_slice(tagItemIds ids, const tagClassIndex& classes,
                                         std::size_t threads, double support_ratio) {
  assert(threads >= 1);
  const tagPathMaker maker = fp_make_path_maker(std::move(ids), classes, support_ratio);
  tagSliceFold fold = start_fold(maker);
  std::vector<tagPathBits> members(fp_path_team(maker, threads));
  fp_make_paths(maker, threads,
                [&](std::size_t record, std::size_t member, const tagPathScratch& made) {
                  fold_path(fold, record, made, members[member]);
                });
  members.clear();

  // The team has ended, and joining it made every fold visible here.
  std::vector<tagClassShare> shares;
  std::optional<tagPathScratch> scratch;
  for (std::size_t s = 0; s < maker.classes.size(); ++s) {
    const std::uint64_t path_count = fold.path_count[s].load(std::memory_order_relaxed);
    if (path_count == 0) continue;
    tagClassShare& share = shares.emplace_back();
    share.position = maker.classes[s].first;
    share.path_count = path_count;
    // Ids sort like their items, so the bits in ascending order give the items in item order.
    const std::atomic<std::uint64_t>* unions = &fold.unions[s * fold.words];
    for (std::size_t w = 0; w < fold.words; ++w) {
      for (std::uint64_t word = unions[w].load(std::memory_order_relaxed); word != 0;
           word &= word - 1) {
        share.items.emplace_back(
            maker.names[w * 64 + static_cast<std::size_t>(std::countr_zero(word))]);
      }
    }
    if (path_count == 1) {
      // The one path is made again rather than kept from the team: only these classes need it.
      if (!scratch) scratch.emplace(fp_make_path_scratch(maker));
      fp_make_path(maker, fold.first_record[s].load(std::memory_order_relaxed), *scratch);
      share.first.reserve(scratch->path.size());
      for (const std::uint32_t x : scratch->path) share.first.emplace_back(maker.names[x]);
    }
  }
  return shares;
}

}  // namespace ARL
