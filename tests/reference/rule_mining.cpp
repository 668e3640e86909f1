/*
 * Derives class rules in two parallel stages: prefix paths are gathered from the transactions,
 * slice by slice when there are many, and then each class folds the paths that contain it into one
 * item list. Both stages write to slots fixed by loop index and join them in order afterwards, so
 * thread timing cannot reorder the result.
 */
#include "tests/reference/rule_mining.h"

#include <omp.h>

#include <algorithm>
#include <execution>
#include <optional>

#include "tests/reference/item_list.h"
#include "tests/reference/omp_errors.h"
#include "tests/reference/prefix_paths.h"

namespace reference::ARL {

using ::ARL::ItemList;
using ::ARL::tagFpRule;
using ::ARL::TransactionList;

namespace {

TransactionList collect_paths(const TransactionList& transactions, const ItemList& classes) {
  const std::size_t n = transactions.size();
  if (n <= kSliceSize) return fp_extract_prefix_paths(transactions, classes);

  // Rounding up counts the short last slice, rounding down does not: 2500 transactions make 3
  // slices, the last of 500, but a team of at most 2. Here n exceeds kSliceSize, so whole is at
  // least 1 and the team size is never 0.
  const std::size_t slices = (n + kSliceSize - 1) / kSliceSize;
  const std::size_t whole = n / kSliceSize;
  const auto max_threads = static_cast<std::size_t>(omp_get_max_threads());
  omp_set_num_threads(static_cast<int>(std::min(max_threads, whole)));

  // Every slice keeps its paths in a slot of its own; joining the slots in slice order makes the
  // list the same for every team size.
  std::vector<TransactionList> per_slice(slices);
  tagOmpErrors errors;
  const auto count = static_cast<std::ptrdiff_t>(slices);
#pragma omp parallel for schedule(dynamic, 1)
  for (std::ptrdiff_t j = 0; j < count; ++j) {
    errors.capture([&] {
      const std::size_t begin = static_cast<std::size_t>(j) * kSliceSize;
      const std::size_t end = std::min(n, begin + kSliceSize);
      TransactionList slice(transactions.begin() + static_cast<std::ptrdiff_t>(begin),
                            transactions.begin() + static_cast<std::ptrdiff_t>(end));
      per_slice[static_cast<std::size_t>(j)] = fp_extract_prefix_paths(std::move(slice), classes);
    });
  }
  // Must come before the join, or a slice that threw would pass as one without paths.
  errors.rethrow();

  TransactionList paths;
  for (TransactionList& block : per_slice) {
    paths.insert(paths.end(), std::make_move_iterator(block.begin()),
                 std::make_move_iterator(block.end()));
  }
  return paths;
}

// Returns the fold of the paths that contain k, or nothing when none does.
std::optional<ItemList> fold_paths(const TransactionList& paths, const std::string& k) {
  std::optional<ItemList> folded;
  for (const ItemList& p : paths) {
    if (std::find(std::execution::par_unseq, p.begin(), p.end(), k) == p.end()) continue;
    if (!folded) {
      // A lone path keeps its own order; sorting starts with the second match.
      folded = p;
    } else {
      // Adding back what only one side has yields the union: [a, b] folded with [b, c] differs in
      // [a, c], and merging that with [b, c] gives [a, b, c].
      folded = utils::merge_vec(p, utils::intersect_vec(*folded, p));
    }
  }
  return folded;
}

}  // namespace

std::vector<tagFpRule> fp_growth(TransactionList transactions, ItemList classes) {
  const TransactionList paths = collect_paths(transactions, classes);

  std::vector<std::optional<tagFpRule>> per_class(classes.size());
  tagOmpErrors errors;
  const auto count = static_cast<std::ptrdiff_t>(classes.size());
#pragma omp parallel for schedule(static)
  // Starts at 1, so the class at position 0 gets no rule, and a list of one class or none yields
  // an empty result.
  for (std::ptrdiff_t k = 1; k < count; ++k) {
    errors.capture([&] {
      const std::string& item = classes[static_cast<std::size_t>(k)];
      if (std::optional<ItemList> items = fold_paths(paths, item)) {
        per_class[static_cast<std::size_t>(k)] = tagFpRule{item, std::move(*items)};
      }
    });
  }
  errors.rethrow();

  std::vector<tagFpRule> rules;
  for (std::optional<tagFpRule>& rule : per_class) {
    // Classes found in no path left their slot empty and are skipped here.
    if (rule) rules.push_back(std::move(*rule));
  }
  return rules;
}

}  // namespace reference::ARL
