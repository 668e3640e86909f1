#include "miner/fold/share_fold.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace ARL {

namespace {

void fold_class(tagClassFold& fold, std::uint64_t path_count, ItemList first, ItemList items) {
  if (path_count == 0) return;
  if (fold.path_count == 0) {
    fold.path_count = path_count;
    fold.first = std::move(first);
    fold.items = std::move(items);
    return;
  }
  fold.path_count += path_count;
  // Once a class has met most of its items, later slices rarely add one: a check that builds
  // nothing spares the fold, which runs on one thread for all slices, a copy of the union.
  if (std::includes(fold.items.begin(), fold.items.end(), items.begin(), items.end())) return;
  ItemList all;
  all.reserve(fold.items.size() + items.size());
  std::set_union(std::make_move_iterator(fold.items.begin()),
                 std::make_move_iterator(fold.items.end()), std::make_move_iterator(items.begin()),
                 std::make_move_iterator(items.end()), std::back_inserter(all));
  fold.items = std::move(all);
}

}  // namespace

tagShareFold fp_start_fold(std::size_t class_count) {
  tagShareFold fold;
  fold.classes.resize(class_count);
  return fold;
}

void fp_fold_slice(tagShareFold& fold, std::vector<tagClassShare> shares) {
  for (tagClassShare& share : shares) {
    assert(share.position < fold.classes.size());
    fold_class(fold.classes[share.position], share.path_count, std::move(share.first),
               std::move(share.items));
  }
}

void fp_fold_merge(tagShareFold& fold, tagShareFold later) {
  assert(fold.classes.size() == later.classes.size());
  for (std::size_t k = 0; k < fold.classes.size(); ++k) {
    tagClassFold& next = later.classes[k];
    fold_class(fold.classes[k], next.path_count, std::move(next.first), std::move(next.items));
  }
}

std::vector<tagFpRule> fp_fold_rules(const tagShareFold& fold, const ItemList& classes,
                                     bool has_base) {
  // A class listed again gets a rule at each of its later entries, from the shares of its first.
  std::unordered_map<std::string_view, std::size_t> first_position;
  std::vector<tagFpRule> rules;
  for (std::size_t k = 0; k < classes.size(); ++k) {
    const std::size_t position = first_position.try_emplace(classes[k], k).first->second;
    if ((has_base && k == 0) || position >= fold.classes.size()) continue;
    const tagClassFold& folded = fold.classes[position];
    if (folded.path_count == 0) continue;
    rules.push_back({classes[k], folded.path_count == 1 ? folded.first : folded.items});
  }
  return rules;
}

}  // namespace ARL
