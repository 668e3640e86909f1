#include "miner/fp_tree.h"

#include <utility>

#include "miner/flat_map.h"

namespace ARL {
namespace {

// Trie keys (trie node << 32 | item) are spread by the map's own mixing.
struct tagTrieKeyHash {
  std::size_t operator()(std::uint64_t key) const { return key; }
};

}  // namespace

std::uint64_t fp_add_node(FpTree& tree, std::uint64_t parent, std::string item,
                          std::uint64_t count) {
  const std::uint64_t index = tree.size();
  tree.push_back({count, std::move(item), {parent}, {}});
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

// Builds the tree that the construction by prefix records (fp_init_tree, fp_find_prefix and the
// comparisons with every earlier transaction) makes, with a trie over the leading runs of the
// transactions seen so far standing in for the prefix list and the comparisons with earlier
// transactions:
// - the deepest match of a transaction in the trie is its longest shared beginning with an
//   earlier transaction;
// - every trie node is made together with the tree node of the run's first record, so both share
//   one index. The records are looked up by their items, and the root's record ["null"] comes
//   first, so a shared beginning that is the single item "null" starts at the root instead: only
//   there does a trie node's tree node differ from its own index;
// - a transaction equal to an earlier one finds itself whole and only raises counts, which is
//   what the duplicate shortcut of that construction does too.
// The trie's children are found through one flat hash map keyed by (trie node, item), except for
// the child made right after its parent, whose index is the parent's plus one: the rest of a new
// transaction forms such a chain, so most nodes need no map entry. A node whose tree parent is the
// node just before it is that node's trie child too: the two parents differ only for a node hung
// under the root after "null", and the node after the root is the first one made, never such.
tagIdTree fp_build_id_tree(const tagItemIds& ids) {
  tagIdTree tree;
  const std::size_t capacity = ids.items.size() + 1;
  tree.count.reserve(capacity);
  tree.item.reserve(capacity);
  tree.parent.reserve(capacity);
  tree.count.push_back(0);
  tree.item.push_back(ids.null_id);
  tree.parent.push_back(kNoId);

  // Mostly the first new node of each transaction goes into the map (see above), so it starts with
  // room for one entry per transaction and grows when branching needs more.
  tagFlatMap<std::uint64_t, tagTrieKeyHash> child(ids.transaction_count());
  const auto key = [](std::uint32_t trie, std::uint32_t item) {
    return (std::uint64_t{trie} << 32) | item;
  };

  for (std::size_t j = 0; j < ids.transaction_count(); ++j) {
    const std::span<const std::uint32_t> t = ids.transaction(j);
    std::size_t depth = 0;
    std::uint32_t trie = 0;
    while (depth < t.size()) {
      std::uint32_t found = trie + 1;
      if (found >= tree.count.size() || tree.parent[found] != trie ||
          tree.item[found] != t[depth]) {
        found = child.find(key(trie, t[depth]));
        if (found == decltype(child)::kEmpty) break;
      }
      trie = found;
      ++depth;
    }
    std::uint32_t n = trie;
    if (depth == 1 && t[0] == ids.null_id) n = 0;
    for (std::size_t k = depth; k < t.size(); ++k) {
      const auto node = static_cast<std::uint32_t>(tree.count.size());
      tree.count.push_back(0);
      tree.item.push_back(t[k]);
      tree.parent.push_back(n);
      if (node != trie + 1 || n != trie) child.try_emplace(key(trie, t[k]), node);
      n = node;
      trie = node;
    }
    for (; n != 0; n = tree.parent[n]) ++tree.count[n];
  }

  tree.next.assign(tree.count.size(), kNoId);
  std::vector<std::uint32_t> last(ids.names.size(), kNoId);
  for (std::size_t i = tree.count.size(); i-- > 0;) {
    const std::uint32_t x = tree.item[i];
    if (x == kNoId) continue;
    tree.next[i] = last[x];
    last[x] = static_cast<std::uint32_t>(i);
  }
  return tree;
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
    if (i != 0) tree[built.parent[i]].children.push_back(i);
  }
  return tree;
}

}  // namespace ARL
