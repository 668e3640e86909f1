/*
 * Builds a prefix tree by inserting transactions one at a time, helped by a growing list of
 * records that tie a run of leading items to its node index. A new transaction resumes at the node
 * of the longest start it shares with an earlier one, appends the rest and then raises the counts
 * along its path. Links between nodes of equal items come last, once no more nodes will be added.
 */
#include "tests/reference/fp_tree.h"

#include <utility>

namespace reference::ARL {

using ::ARL::ItemList;
using ::ARL::TransactionList;

std::uint64_t fp_add_node(FpTree& tree, std::uint64_t parent, std::string item,
                          std::uint64_t count) {
  const std::uint64_t index = tree.size();
  tree.push_back({count, std::move(item), {parent}, {}});
  // The parent is looked up again by index because the append may have moved every node.
  tree[parent].children.push_back(index);
  return index;
}

void fp_update_counts(std::uint64_t node, FpTree& tree) {
  while (tree[node].links[0] != kNoParent) {
    ++tree[node].count;
    node = tree[node].links[0];
  }
}

ItemList fp_get_common_prefix(const ItemList& a, const ItemList& b) {
  ItemList run;
  for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i) run.push_back(a[i]);
  return run;
}

void fp_init_tree(FpTree& tree, PrefixList& prefixes, TransactionList transactions) {
  tree.assign(1, {0, kRootItem, {kNoParent}, {}});
  prefixes.push_back({0, {kRootItem}});
  if (transactions.empty()) return;
  ItemList path;
  std::uint64_t n = 0;
  for (const std::string& x : transactions.front()) {
    n = fp_add_node(tree, n, x, 1);
    path.push_back(x);
    prefixes.push_back({n, path});
  }
}

FpTree fp_build_tree(TransactionList transactions) {
  FpTree tree;
  PrefixList prefixes;
  fp_init_tree(tree, prefixes, transactions);

  for (std::size_t i = 1; i < transactions.size(); ++i) {
    const ItemList& t = transactions[i];
    if (fp_is_duplicate_trans(transactions.begin(),
                              transactions.begin() + static_cast<std::ptrdiff_t>(i))) {
      const auto r = fp_find_prefix(prefixes.begin(), prefixes.end(), t.begin(), t.end());
      // An empty transaction matches no record and raises nothing.
      if (r != prefixes.end()) fp_update_counts(r->node, tree);
      continue;
    }

    ItemList shared;
    std::size_t best = 0;
    // Only a strictly longer run replaces the best; ties don't matter, as runs of equal length are
    // the same leading items of t.
    for (std::size_t k = i; k-- > 0;) {
      ItemList run = fp_get_common_prefix(t, transactions[k]);
      if (run.size() > best) {
        best = run.size();
        shared = std::move(run);
      }
    }

    std::uint64_t n = 0;
    if (!shared.empty()) {
      // Every leading run of an inserted transaction has a record, so the lookup finds one.
      const auto r = fp_find_prefix(prefixes.begin(), prefixes.end(), shared.begin(), shared.end());
      if (r != prefixes.end()) n = r->node;
    }

    ItemList path;
    for (std::size_t j = 0; j < t.size(); ++j) {
      // After [a, b, c], the transaction [a, b, d] shares [a, b] at node 2, so only d is added, as
      // node 4 with count 0; the update after the loop brings d to 1 and a and b to 2.
      if (j >= shared.size()) n = fp_add_node(tree, n, t[j], 0);
      path.push_back(t[j]);
      tagFpPrefix record{n, path};
      // Inside the shared run n is already that run's last node, not the node of path; those
      // shorter runs have records from earlier, so this check drops the mismatched ones.
      if (!fp_prefix_exists(prefixes.begin(), prefixes.end(), record)) {
        prefixes.push_back(std::move(record));
      }
    }
    fp_update_counts(n, tree);
  }

  for (std::size_t s = 0; s < tree.size(); ++s) {
    const std::string& item = tree[s].item;
    const auto next =
        std::find_if(std::execution::par_unseq, tree.begin() + static_cast<std::ptrdiff_t>(s) + 1,
                     tree.end(), [&item](const tagFpTreeNode& node) { return node.item == item; });
    if (next != tree.end())
      tree[s].links.push_back(static_cast<std::uint64_t>(next - tree.begin()));
  }
  return tree;
}

}  // namespace reference::ARL
