#include "miner/rule_mining.h"

#include <omp.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "miner/item_ids.h"
#include "miner/omp_errors.h"
#include "miner/prefix_paths.h"

namespace ARL {
namespace {

// What the paths of one slice give the rule of one class: how many of them hold the class, the
// first of them, and the sorted, duplicate-free union of them all.
struct tagClassShare {
  std::uint64_t paths = 0;
  std::vector<std::string_view> first;
  std::vector<std::string_view> items;
};

// The part of one slice's paths that the rules need; the views point into the dataset.
struct tagSliceShares {
  // share_at[k]: the share of the class at position k of the class list, or kNoId when no path of
  // the slice holds that class.
  std::vector<std::uint32_t> share_at;
  std::vector<tagClassShare> shares;
};

tagSliceShares mine_slice(std::span<const ItemList> slice, const ItemList& classes) {
  const tagIdPaths mined = fp_extract_id_paths(slice, classes);
  std::vector<std::uint32_t> share_of(mined.names.size(), kNoId);
  tagSliceShares result;
  result.share_at.assign(classes.size(), kNoId);
  std::vector<std::vector<std::uint32_t>> unions;
  for (const std::vector<std::uint32_t>& path : mined.paths) {
    for (const std::uint32_t x : path) {
      if (mined.is_class[x] == 0) continue;
      if (share_of[x] == kNoId) {
        share_of[x] = static_cast<std::uint32_t>(result.shares.size());
        tagClassShare& share = result.shares.emplace_back();
        for (const std::uint32_t y : path) share.first.push_back(mined.names[y]);
        unions.emplace_back();
      }
      ++result.shares[share_of[x]].paths;
      std::vector<std::uint32_t>& all = unions[share_of[x]];
      all.insert(all.end(), path.begin(), path.end());
    }
  }
  // Ids sort like their items, so the sorted ids give the items in item order.
  for (std::size_t s = 0; s < unions.size(); ++s) {
    std::vector<std::uint32_t>& all = unions[s];
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    result.shares[s].items.reserve(all.size());
    for (const std::uint32_t y : all) result.shares[s].items.push_back(mined.names[y]);
  }
  for (std::size_t k = 0; k < classes.size(); ++k) {
    const std::uint32_t id = find_id_in(mined.names, classes[k]);
    if (id != kNoId) result.share_at[k] = share_of[id];
  }
  return result;
}

std::vector<tagSliceShares> collect_shares(const TransactionList& transactions,
                                           const ItemList& classes) {
  const std::size_t n = transactions.size();
  if (n <= kSliceSize) {
    std::vector<tagSliceShares> all;
    all.push_back(mine_slice(transactions, classes));
    return all;
  }

  const std::size_t slices = (n + kSliceSize - 1) / kSliceSize;
  const std::size_t whole = n / kSliceSize;
  const auto max_threads = static_cast<std::size_t>(omp_get_max_threads());
  omp_set_num_threads(static_cast<int>(std::min(max_threads, whole)));

  // Every slice keeps its shares in a slot of its own; reading the slots in slice order makes the
  // rules the same for every team size.
  std::vector<tagSliceShares> per_slice(slices);
  tagOmpErrors errors;
  const auto count = static_cast<std::ptrdiff_t>(slices);
#pragma omp parallel for schedule(dynamic, 1)
  for (std::ptrdiff_t j = 0; j < count; ++j) {
    errors.capture([&] {
      const std::size_t begin = static_cast<std::size_t>(j) * kSliceSize;
      const std::size_t end = std::min(n, begin + kSliceSize);
      per_slice[static_cast<std::size_t>(j)] =
          mine_slice(std::span<const ItemList>(transactions).subspan(begin, end - begin), classes);
    });
  }
  errors.rethrow();
  return per_slice;
}

ItemList to_items(std::span<const std::string_view> views) {
  return ItemList(views.begin(), views.end());
}

// Returns the fold of the paths that hold the class at position k, or nothing when none does:
// the single path as it is, or the sorted, duplicate-free union of several.
std::optional<ItemList> fold_class(const std::vector<tagSliceShares>& slices, std::size_t k) {
  const tagClassShare* first = nullptr;
  std::uint64_t paths = 0;
  std::size_t total = 0;
  for (const tagSliceShares& slice : slices) {
    if (slice.share_at[k] == kNoId) continue;
    const tagClassShare& share = slice.shares[slice.share_at[k]];
    if (first == nullptr) first = &share;
    paths += share.paths;
    total += share.items.size();
  }
  if (first == nullptr) return std::nullopt;
  if (paths == 1) return to_items(first->first);

  std::vector<std::string_view> all;
  all.reserve(total);
  for (const tagSliceShares& slice : slices) {
    if (slice.share_at[k] == kNoId) continue;
    const std::vector<std::string_view>& items = slice.shares[slice.share_at[k]].items;
    all.insert(all.end(), items.begin(), items.end());
  }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return to_items(all);
}

}  // namespace

std::vector<tagFpRule> fp_growth(TransactionList transactions, ItemList classes) {
  const std::vector<tagSliceShares> slices = collect_shares(transactions, classes);

  std::vector<std::optional<tagFpRule>> per_class(classes.size());
  tagOmpErrors errors;
  const auto count = static_cast<std::ptrdiff_t>(classes.size());
  // The rules of a single call's paths are folded faster than a thread team starts.
#pragma omp parallel for schedule(static) if (slices.size() > 1)
  for (std::ptrdiff_t k = 1; k < count; ++k) {
    errors.capture([&] {
      const auto position = static_cast<std::size_t>(k);
      if (std::optional<ItemList> items = fold_class(slices, position)) {
        per_class[position] = tagFpRule{classes[position], std::move(*items)};
      }
    });
  }
  errors.rethrow();

  std::vector<tagFpRule> rules;
  for (std::optional<tagFpRule>& rule : per_class) {
    if (rule) rules.push_back(std::move(*rule));
  }
  return rules;
}

}  // namespace ARL
