#include "miner/inmemory/rule_mining.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <span>

#include "common/core_count.h"
#include "common/thread_team.h"
#include "miner/fold/share_fold.h"
#include "miner/mining/canonical_order.h"
#include "miner/mining/class_index.h"
#include "miner/mining/class_shares.h"
#include "miner/mining/slice_items.h"

namespace ARL {

std::vector<tagFpRule> fp_growth(TransactionList transactions, ItemList classes,
                                 const tagMiningParams& params) {
  assert(params.support_ratio > 0 && params.support_ratio <= 1);
  const tagClassIndex index = fp_index_classes(classes);
  tagShareFold fold = fp_start_fold(classes.size());
  const std::size_t n = transactions.size();
  const std::size_t slice_size = params.slice_size == kWholeDataset ? n : params.slice_size;
  if (params.slice_size == kWholeDataset) fp_sort_transactions(transactions);
  if (n <= slice_size) {
    fp_fold_slice(fold, fp_mine_slice(transactions, index, params.support_ratio));
    return fp_fold_rules(fold, classes);
  }

  const std::size_t slices = (n + slice_size - 1) / slice_size;
  const std::size_t whole = n / slice_size;

  // Every slice keeps its shares in a slot of its own; folding the slots in slice order makes the
  // rules the same for every team size. The members claim slices one at a time, and each slice is
  // mined on its member's thread alone.
  std::vector<std::vector<tagClassShare>> per_slice(slices);
  std::atomic<std::size_t> next{0};
  run_team(std::min(choose_thread_count(), whole), [&](std::size_t) {
    for (std::size_t j = next++; j < slices; j = next++) {
      const std::size_t begin = j * slice_size;
      const std::size_t end = std::min(n, begin + slice_size);
      per_slice[j] = fp_mine_slice(
          view_slice_items(std::span<const ItemList>(transactions).subspan(begin, end - begin)),
          index, 1, params.support_ratio);
    }
  });
  for (std::vector<tagClassShare>& shares : per_slice) fp_fold_slice(fold, std::move(shares));
  return fp_fold_rules(fold, classes);
}

}  // namespace ARL
