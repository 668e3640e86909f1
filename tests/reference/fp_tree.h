#ifndef LODE_TESTS_REFERENCE_FP_TREE_H_
#define LODE_TESTS_REFERENCE_FP_TREE_H_

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <execution>
#include <iterator>
#include <string>
#include <vector>

#include "miner/mining/items.h"

namespace reference::ARL {

// The parent link of the root.
inline constexpr std::uint64_t kNoParent = ~std::uint64_t{0};

// The item of the root; the upward walk of the prefix-path extraction ends at it.
inline constexpr const char* kRootItem = "null";

// One node of an FP-tree. Nodes refer to each other by index into the tree's node list.
struct tagFpTreeNode {
  // Transactions inserted so far whose items begin with the path from the root to this node.
  std::uint64_t count = 0;
  std::string item;
  // links[0]: the parent (kNoParent for the root). links[1], once the tree is complete and only
  // where one exists: the next node, by index, with an equal item.
  std::vector<std::uint64_t> links;
  // The children in the order they were created.
  std::vector<std::uint64_t> children;
};

using FpTree = std::vector<tagFpTreeNode>;

// A prefix record made while the tree is built: a node and the items on the path from the root
// down to it (root excluded). The root's record is node 0 with the items ["null"].
struct tagFpPrefix {
  std::uint64_t node = 0;
  ::ARL::ItemList items;
};

using PrefixList = std::vector<tagFpPrefix>;

// Returns whether two item lists have the same length and equal items position by position.
inline bool fp_equal_items(const ::ARL::ItemList& a, const ::ARL::ItemList& b) {
  return a.size() == b.size() &&
         std::equal(std::execution::par_unseq, a.begin(), a.end(), b.begin());
}

// Returns whether a transaction in [first, last - 1) equals the one at last. The transaction
// directly before last is not searched.
// REQUIRES: first < last.
template <typename TransIt>
bool fp_is_duplicate_trans(TransIt first, TransIt last) {
  assert(first < last);
  const ::ARL::ItemList& candidate = *last;
  const TransIt end = std::prev(last);
  return std::find_if(std::execution::par_unseq, first, end,
                      [&candidate](const ::ARL::ItemList& t) {
                        return fp_equal_items(t, candidate);
                      }) != end;
}

// Returns the first record in [first, last) whose items equal the items in [sfirst, slast), or
// last when there is none.
template <typename PrefixIt, typename ItemIt>
PrefixIt fp_find_prefix(PrefixIt first, PrefixIt last, ItemIt sfirst, ItemIt slast) {
  const auto length = static_cast<std::size_t>(std::distance(sfirst, slast));
  return std::find_if(std::execution::par_unseq, first, last, [&](const tagFpPrefix& p) {
    return p.items.size() == length &&
           std::equal(std::execution::par_unseq, p.items.begin(), p.items.end(), sfirst);
  });
}

// Returns whether some record in [first, last) has the items of prefix; nodes are not compared.
template <typename PrefixIt>
bool fp_prefix_exists(PrefixIt first, PrefixIt last, tagFpPrefix prefix) {
  return std::find_if(std::execution::par_unseq, first, last, [&prefix](const tagFpPrefix& p) {
           return fp_equal_items(p.items, prefix.items);
         }) != last;
}

// Appends a node with item and count under parent, records it among the parent's children and
// returns its index.
std::uint64_t fp_add_node(FpTree& tree, std::uint64_t parent, std::string item,
                          std::uint64_t count);

// Adds 1 to the count of node and of each of its ancestors below the root.
void fp_update_counts(std::uint64_t node, FpTree& tree);

// Returns the longest run of leading items that a and b share (possibly empty).
::ARL::ItemList fp_get_common_prefix(const ::ARL::ItemList& a, const ::ARL::ItemList& b);

// Makes tree the root alone and prefixes the root's record, then inserts the first transaction,
// if any, as a chain of count-1 nodes under the root with one record per leading run.
void fp_init_tree(FpTree& tree, PrefixList& prefixes, ::ARL::TransactionList transactions);

// Returns the prefix tree of transactions, the root at index 0. Each node's count is the number of
// transactions that begin with its path; nodes are appended in the order the transactions first
// need them, and each node links to the next node of its item.
FpTree fp_build_tree(::ARL::TransactionList transactions);

}  // namespace reference::ARL

#endif  // LODE_TESTS_REFERENCE_FP_TREE_H_
