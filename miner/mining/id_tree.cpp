#include "miner/mining/id_tree.h"

#include "miner/mining/flat_map.h"

namespace ARL {

namespace {

// Trie keys (trie node << 32 | item) are spread by the map's own mixing.
struct tagTrieKeyHash {
  std::size_t operator()(std::uint64_t key) const { return key; }
};

// Links every node to the next node of its item, in one pass from the last node down: a store in
// order per node, where linking each node as it is made would store into the earlier node of its
// item, far back in the arrays.
void link_same_items(tagIdTree& tree, std::size_t items) {
  const auto nodes = static_cast<std::uint32_t>(tree.item.size());
  tree.next.resize(nodes);
  std::vector<std::uint32_t> later(items, kNoId);  // the lowest node above n of each item
  for (std::uint32_t n = nodes; n-- > 1;) {
    const std::uint32_t x = tree.item[n];
    tree.next[n] = later[x];
    later[x] = n;
  }
  // The root carries the id of "null", or kNoId when no transaction holds it.
  const std::uint32_t root_item = tree.item[0];
  tree.next[0] = root_item == kNoId ? kNoId : later[root_item];
}

}  // namespace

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
  // Sized for the most nodes the transactions can make, uninitialised, and cut to the nodes made
  // at the end, so that making a node is a few stores.
  tree.count.resize(capacity);
  tree.item.resize(capacity);
  tree.parent.resize(capacity);
  tree.count[0] = 0;
  tree.item[0] = ids.null_id;
  tree.parent[0] = kNoId;
  std::uint32_t made = 1;
  std::uint64_t* const count = tree.count.data();
  std::uint32_t* const item = tree.item.data();
  std::uint32_t* const parent = tree.parent.data();

  // Mostly the first new node of each transaction goes into the map (see above), so it starts with
  // room for one entry per transaction and grows when branching needs more.
  tagFlatMap<std::uint64_t, tagTrieKeyHash> child(ids.transaction_count());
  const auto key = [](std::uint32_t trie, std::uint32_t x) {
    return (std::uint64_t{trie} << 32) | x;
  };

  for (std::size_t j = 0; j < ids.transaction_count(); ++j) {
    const std::span<const std::uint32_t> t = ids.transaction(j);
    std::size_t depth = 0;
    std::uint32_t trie = 0;
    std::uint32_t top = 0;  // the first node matched
    // The count goes up the tree from the transaction's last node to the root. The new nodes are
    // that path's bottom, each counted once. Above them a tree parent is the trie parent except
    // for a node hung under the root after "null", so the matched nodes are counted on the way
    // down, and the first of them, that "null" node, is given its count back when the next node
    // hangs under the root or the transaction's match ends at it.
    while (depth < t.size()) {
      std::uint32_t found = trie + 1;
      if (found >= made || parent[found] != trie || item[found] != t[depth]) {
        found = child.find(key(trie, t[depth]));
        if (found == decltype(child)::kEmpty) break;
      }
      ++count[found];
      if (depth == 0) top = found;
      if (depth == 1 && parent[found] == 0) --count[top];
      trie = found;
      ++depth;
    }
    const bool under_null = depth == 1 && t[0] == ids.null_id;
    if (under_null) --count[top];
    std::uint32_t n = under_null ? 0 : trie;
    if (depth == t.size()) continue;
    // The first new node may need a map entry; each later one is the child made right after its
    // parent, which needs none.
    const std::uint32_t first = made;
    if (first != trie + 1 || n != trie) child.try_emplace(key(trie, t[depth]), first);
    parent[first] = n;
    for (std::size_t k = depth; k < t.size(); ++k) {
      const std::uint32_t node = made++;
      const std::uint32_t x = t[k];
      count[node] = 1;
      item[node] = x;
      if (node != first) parent[node] = node - 1;
    }
  }

  tree.count.resize(made);
  tree.item.resize(made);
  tree.parent.resize(made);
  link_same_items(tree, ids.names.size());
  return tree;
}

}  // namespace ARL
