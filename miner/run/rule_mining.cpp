/*
 * Mines transactions slice by slice and folds the slices' shares into one list of rules. Input
 * that fits in one slice is mined and folded directly; otherwise an OpenMP loop mines the slices
 * and a serial pass folds them afterwards. Both paths use the same class index, built once up
 * front.
 */
#include "miner/run/rule_mining.h"

#include <omp.h>

#include <algorithm>
#include <cassert>
#include <span>

#include "miner/mining/canonical_order.h"
#include "miner/mining/class_shares.h"
#include "miner/mining/omp_errors.h"
#include "miner/mining/prefix_paths.h"
#include "miner/run/share_fold.h"

namespace ARL {

std::vector<tagFpRule> fp_growth(TransactionList transactions, ItemList classes,
                                 const tagMiningParams& params) {
  assert(params.support_ratio > 0 && params.support_ratio <= 1);
  const tagClassIndex index = fp_index_classes(classes);
  tagShareFold fold = fp_start_fold(classes.size());
  const std::size_t n = transactions.size();
  // For kWholeDataset the slice size becomes n, so the single-slice branch below is taken even
  // when n is 0.
  const std::size_t slice_size = params.slice_size == kWholeDataset ? n : params.slice_size;
  if (params.slice_size == kWholeDataset) fp_sort_transactions(transactions);
  if (n <= slice_size) {
    fp_fold_slice(fold, fp_mine_slice(transactions, index, params.support_ratio));
    return fp_fold_rules(fold, classes);
  }

  const std::size_t slices = (n + slice_size - 1) / slice_size;
  // With n = 25 and slices of 10, slices is 3 and whole is 2. Here n > slice_size, so whole is at
  // least 1 and the team is never sized 0.
  const std::size_t whole = n / slice_size;
  const auto max_threads = static_cast<std::size_t>(omp_get_max_threads());
  omp_set_num_threads(static_cast<int>(std::min(max_threads, whole)));

  // Every slice keeps its shares in a slot of its own; folding the slots in slice order makes the
  // rules the same for every team size.
  std::vector<std::vector<tagClassShare>> per_slice(slices);
  tagOmpErrors errors;
  const auto count = static_cast<std::ptrdiff_t>(slices);
#pragma omp parallel for schedule(dynamic, 1)
  for (std::ptrdiff_t j = 0; j < count; ++j) {
    errors.capture([&] {
      const std::size_t begin = static_cast<std::size_t>(j) * slice_size;
      const std::size_t end = std::min(n, begin + slice_size);
      per_slice[static_cast<std::size_t>(j)] =
          fp_mine_slice(std::span<const ItemList>(transactions).subspan(begin, end - begin), index,
                        params.support_ratio);
    });
  }
  // Comes before the fold, as a slice that threw has left its slot empty.
  errors.rethrow();
  for (std::vector<tagClassShare>& shares : per_slice) fp_fold_slice(fold, std::move(shares));
  return fp_fold_rules(fold, classes);
}

}  // namespace ARL
