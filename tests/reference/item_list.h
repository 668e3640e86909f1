#ifndef LODE_TESTS_REFERENCE_ITEM_LIST_H_
#define LODE_TESTS_REFERENCE_ITEM_LIST_H_

#include "miner/mining/items.h"

// Item-list operations of the mining code. Each reads its two lists without changing them and
// returns a new list; items compare byte for byte and sort by unsigned bytes, a proper prefix
// first. All of them are safe to call from several threads at once.
namespace reference::utils {

// Returns the elements of first that also occur in second, in the order of first and with the
// repeats of first: a filter of first by second (their common elements, not their union).
::ARL::ItemList union_vec(const ::ARL::ItemList& first, const ::ARL::ItemList& second);

// Returns, sorted and without duplicates, the items that occur in exactly one of the two lists:
// their symmetric difference (not their intersection).
::ARL::ItemList intersect_vec(const ::ARL::ItemList& first, const ::ARL::ItemList& second);

// Returns, sorted and without duplicates, every item that occurs in either list: their union.
::ARL::ItemList merge_vec(const ::ARL::ItemList& first, const ::ARL::ItemList& second);

}  // namespace reference::utils

#endif  // LODE_TESTS_REFERENCE_ITEM_LIST_H_
