/*
 * Builds prefix trees that carry item names, either node by node through fp_add_node or by copying
 * a finished tree of interned ids. Nodes sit in one vector and refer to each other by index, so
 * their links survive its growth.
 */
#include "miner/inmemory/fp_tree.h"

#include <utility>

#include "miner/mining/id_tree.h"
#include "miner/mining/item_ids.h"

namespace ARL {

std::uint64_t fp_add_node(FpTree& tree, std::uint64_t parent, std::string item,
                          std::uint64_t count) {
  const std::uint64_t index = tree.size();
  tree.push_back({count, std::move(item), {parent}, {}});
  // The parent is looked up only after the push, which may move every node.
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
  // A first transaction of a, b gives nodes 1 and 2 with the records [a] and [a, b].
  for (const std::string& x : transactions.front()) {
    n = fp_add_node(tree, n, x, 1);
    path.push_back(x);
    prefixes.push_back({n, path});
  }
}

FpTree fp_build_tree(TransactionList transactions) {
  const tagItemIds ids = intern_items(transactions);
  const tagIdTree built = fp_build_id_tree(ids);
  FpTree tree(built.count.size());
  for (std::size_t i = 0; i < tree.size(); ++i) {
    tagFpTreeNode& node = tree[i];
    node.count = built.count[i];
    node.item = i == 0 ? std::string(kRootItem) : std::string(ids.names[built.item[i]]);
    node.links.push_back(i == 0 ? kNoParent : built.parent[i]);
    if (built.next[i] != kNoId) node.links.push_back(built.next[i]);
    // The tree already has its full size, so node stays valid, and children are listed by
    // ascending index.
    if (i != 0) tree[built.parent[i]].children.push_back(i);
  }
  return tree;
}

}  // namespace ARL
