#include "tests/reference/prefix_paths.h"

#include <algorithm>
#include <execution>

#include "tests/reference/fp_tree.h"
#include "tests/reference/item_list.h"
#include "tests/reference/omp_errors.h"
#include "tests/reference/support.h"

namespace reference::ARL {

using ::ARL::ItemList;
using ::ARL::TransactionList;

namespace {

ItemList distinct_items(const TransactionList& transactions) {
  ItemList all;
  for (const ItemList& t : transactions) all.insert(all.end(), t.begin(), t.end());
  std::sort(std::execution::par_unseq, all.begin(), all.end());
  all.erase(std::unique(std::execution::par_unseq, all.begin(), all.end()), all.end());
  return all;
}

// Returns the index of the node of item with the greatest count, the lowest index among equal
// counts, or 0 (the root) when no node of item has a count above 0.
std::uint64_t strongest_node(const FpTree& tree, const std::string& item) {
  std::uint64_t best = 0;
  std::uint64_t best_count = 0;
  auto from = tree.begin();
  for (;;) {
    const auto hit = std::find_if(std::execution::par_unseq, from, tree.end(),
                                  [&item](const tagFpTreeNode& node) { return node.item == item; });
    if (hit == tree.end()) break;
    if (hit->count > best_count) {
      best = static_cast<std::uint64_t>(hit - tree.begin());
      best_count = hit->count;
    }
    from = hit + 1;
  }
  return best;
}

// Returns the items met on the walk from start towards the root, each once, in visiting order.
ItemList walk_up(const FpTree& tree, std::uint64_t start) {
  ItemList path;
  std::vector<bool> visited(tree.size(), false);
  for (std::uint64_t n = start; tree[n].item != kRootItem && !visited[n];) {
    visited[n] = true;
    const tagFpTreeNode& node = tree[n];
    if (std::find(std::execution::par_unseq, path.begin(), path.end(), node.item) == path.end()) {
      path.push_back(node.item);
    }
    const std::uint64_t parent = node.links[0];
    if (node.links.size() > 1 && tree[parent].count < tree[node.links[1]].count) {
      n = node.links[1];
    } else {
      n = parent;
    }
  }
  return path;
}

// Removes from path the non-class items whose candidate (the path's classes followed by the
// item) is contained in too few transactions.
void prune_path(ItemList& path, const ItemList& classes, const TransactionList& transactions) {
  const ItemList common = utils::union_vec(path, classes);
  const ItemList others = utils::intersect_vec(path, common);
  const double bound = kMinSupportRatio * static_cast<double>(transactions.size());

  // Each test writes only its own flag; the removals follow the loop.
  std::vector<char> fails(others.size(), 0);
  tagOmpErrors errors;
  const auto count = static_cast<std::ptrdiff_t>(others.size());
#pragma omp parallel for schedule(dynamic, 4)
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    errors.capture([&] {
      ItemList candidate = common;
      candidate.push_back(others[static_cast<std::size_t>(i)]);
      const auto support =
          std::count_if(std::execution::par_unseq, transactions.begin(), transactions.end(),
                        [&candidate](const ItemList& t) {
                          return utils::union_vec(t, candidate).size() == candidate.size();
                        });
      fails[static_cast<std::size_t>(i)] = static_cast<double>(support) <= bound ? 1 : 0;
    });
  }
  errors.rethrow();

  for (std::size_t i = 0; i < others.size(); ++i) {
    if (fails[i] == 0) continue;
    path.erase(std::find(std::execution::par_unseq, path.begin(), path.end(), others[i]));
  }
}

}  // namespace

TransactionList fp_extract_prefix_paths(TransactionList transactions, ItemList classes) {
  const SupportList supports = fp_get_supp_count(distinct_items(transactions), transactions);
  fp_convert_stream(supports, transactions, classes);
  const FpTree tree = fp_build_tree(transactions);

  // Each iteration fills the slot of its own record, so the paths stand in support order
  // whatever the team size.
  TransactionList paths(supports.size());
  tagOmpErrors errors;
  const auto count = static_cast<std::ptrdiff_t>(supports.size());
#pragma omp parallel for schedule(static)
  for (std::ptrdiff_t r = 0; r < count; ++r) {
    errors.capture([&] {
      ItemList path =
          walk_up(tree, strongest_node(tree, supports[static_cast<std::size_t>(r)].item));
      prune_path(path, classes, transactions);
      paths[static_cast<std::size_t>(r)] = std::move(path);
    });
  }
  errors.rethrow();
  return paths;
}

}  // namespace reference::ARL
