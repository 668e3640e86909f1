#include "miner/rule_mining.h"

#include <omp.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "miner/item_ids.h"
#include "miner/omp_errors.h"
#include "miner/prefix_paths.h"

namespace ARL {
namespace {

// What the paths of one slice give the rule of one class: how many of them hold the class, the
// first of them, and the sorted, duplicate-free union of them all. The views point into the
// dataset.
struct tagClassShare {
  std::string_view item;
  std::uint64_t paths = 0;
  std::vector<std::string_view> first;
  std::vector<std::string_view> items;
};

// Returns the shares of the classes that some path of the slice holds.
std::vector<tagClassShare> mine_slice(std::span<const ItemList> slice,
                                      const tagClassIndex& classes) {
  const tagIdPaths mined = fp_extract_id_paths(slice, classes);
  std::vector<std::uint32_t> share_of(mined.names.size(), kNoId);
  std::vector<tagClassShare> shares;
  std::vector<std::vector<std::uint32_t>> unions;
  for (const std::vector<std::uint32_t>& path : mined.paths) {
    for (const std::uint32_t x : path) {
      if (mined.is_class[x] == 0) continue;
      if (share_of[x] == kNoId) {
        share_of[x] = static_cast<std::uint32_t>(shares.size());
        tagClassShare& share = shares.emplace_back();
        share.item = mined.names[x];
        for (const std::uint32_t y : path) share.first.push_back(mined.names[y]);
        unions.emplace_back();
      }
      ++shares[share_of[x]].paths;
      std::vector<std::uint32_t>& all = unions[share_of[x]];
      all.insert(all.end(), path.begin(), path.end());
    }
  }
  // Ids sort like their items, so the sorted ids give the items in item order.
  for (std::size_t s = 0; s < unions.size(); ++s) {
    std::vector<std::uint32_t>& all = unions[s];
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    shares[s].items.reserve(all.size());
    for (const std::uint32_t y : all) shares[s].items.push_back(mined.names[y]);
  }
  return shares;
}

// Returns the shares of every slice, slice after slice.
std::vector<std::vector<tagClassShare>> collect_shares(const TransactionList& transactions,
                                                       const tagClassIndex& classes) {
  const std::size_t n = transactions.size();
  if (n <= kSliceSize) {
    std::vector<std::vector<tagClassShare>> all;
    all.push_back(mine_slice(transactions, classes));
    return all;
  }

  const std::size_t slices = (n + kSliceSize - 1) / kSliceSize;
  const std::size_t whole = n / kSliceSize;
  const auto max_threads = static_cast<std::size_t>(omp_get_max_threads());
  omp_set_num_threads(static_cast<int>(std::min(max_threads, whole)));

  // Every slice keeps its shares in a slot of its own; reading the slots in slice order makes the
  // rules the same for every team size.
  std::vector<std::vector<tagClassShare>> per_slice(slices);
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

using ShareList = std::vector<const tagClassShare*>;

ItemList to_items(std::span<const std::string_view> views) {
  return ItemList(views.begin(), views.end());
}

// Returns the fold of the paths of the shares of one class, in slice order: the single path as it
// is, or the sorted, duplicate-free union of several.
ItemList fold_shares(const ShareList& shares) {
  std::uint64_t paths = 0;
  std::size_t total = 0;
  for (const tagClassShare* share : shares) {
    paths += share->paths;
    total += share->items.size();
  }
  if (paths == 1) return to_items(shares.front()->first);

  std::vector<std::string_view> all;
  all.reserve(total);
  for (const tagClassShare* share : shares) {
    all.insert(all.end(), share->items.begin(), share->items.end());
  }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return to_items(all);
}

}  // namespace

std::vector<tagFpRule> fp_growth(TransactionList transactions, ItemList classes) {
  const tagClassIndex index = fp_index_classes(classes);
  const std::vector<std::vector<tagClassShare>> slices = collect_shares(transactions, index);

  // The shares of every class, in slice order; a class that no path holds has none.
  std::unordered_map<std::string_view, ShareList> shares_of;
  for (const std::vector<tagClassShare>& slice : slices) {
    for (const tagClassShare& share : slice) shares_of[share.item].push_back(&share);
  }

  std::vector<std::optional<tagFpRule>> per_class(classes.size());
  tagOmpErrors errors;
  const auto count = static_cast<std::ptrdiff_t>(classes.size());
  // The rules of a single call's paths are folded faster than a thread team starts.
#pragma omp parallel for schedule(static) if (slices.size() > 1)
  for (std::ptrdiff_t k = 1; k < count; ++k) {
    errors.capture([&] {
      const auto position = static_cast<std::size_t>(k);
      const auto found = shares_of.find(classes[position]);
      if (found == shares_of.end()) return;
      per_class[position] = tagFpRule{classes[position], fold_shares(found->second)};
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
