#ifndef LODE_MINER_MINING_ID_TREE_H_
#define LODE_MINER_MINING_ID_TREE_H_

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "miner/mining/item_ids.h"

namespace ARL {

// An allocator whose vectors leave the elements that resize adds uninitialised, so that an array
// sized for the most nodes a tree can have touches only the memory of the nodes made.
template <typename T>
struct tagUninitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = tagUninitAllocator<U>;
  };
  tagUninitAllocator() = default;
  template <typename U>
  explicit tagUninitAllocator(const tagUninitAllocator<U>& /*other*/) noexcept {}

  template <typename U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

template <typename T>
using NodeArray = std::vector<T, tagUninitAllocator<T>>;

// The FP-tree of interned transactions, one array per field; node i of every array is the node
// that fp_build_tree makes at index i.
struct tagIdTree {
  NodeArray<std::uint64_t> count;
  // The root carries the id of "null" (kNoId when no transaction holds that item).
  NodeArray<std::uint32_t> item;
  // kNoId for the root.
  NodeArray<std::uint32_t> parent;
  // The next node by index with an equal item, or kNoId.
  NodeArray<std::uint32_t> next;
};

// Returns the tree that fp_build_tree makes of the transactions of ids, in one pass over them.
tagIdTree fp_build_id_tree(const tagItemIds& ids);

}  // namespace ARL

#endif  // LODE_MINER_MINING_ID_TREE_H_
