#ifndef LODE_MINER_MINING_SUPPORT_H_
#define LODE_MINER_MINING_SUPPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "miner/mining/item_ids.h"
#include "miner/mining/items.h"

namespace ARL {

// The support of one item: how often it occurs in a set of transactions.
struct tagFpSuppCount {
  std::uint64_t count = 0;
  std::string item;
};

using SupportList = std::vector<tagFpSuppCount>;

// Returns one record per element of items: its number of occurrences in transactions, every
// repeat within a transaction counting. The records are ordered by count, highest first; records
// of equal count keep the order of items.
SupportList fp_get_supp_count(ItemList items, const TransactionList& transactions);

// Puts the items of every transaction into support order, in place. The order is: the records of
// the classes (the first record of each class, once however often the class is listed), highest
// count first and, among equal counts, in class-list order; then the other records in the order
// of supports. Each transaction is walked once per record in that order and the record's item,
// when found, is swapped into the next place, so it starts with its items that have a record, in
// that order, followed by the rest (repeated occurrences, items without a record). The number of
// transactions and the length of each never change.
void fp_convert_stream(SupportList supports, TransactionList& transactions,
                       const ItemList& classes);

// The two orders of the interned items of one mining call.
struct tagIdOrder {
  // Every id once, as fp_get_supp_count ranks the distinct items: count highest first, ties in
  // ascending id (item) order.
  std::vector<std::uint32_t> supports;
  // rank[id]: the id's place in the order fp_convert_stream puts transactions into (the class
  // ids first, by count and then class-list order, then the others as in supports).
  std::vector<std::uint32_t> rank;
};

// Returns the support order and the stream order of the ids, the counts of fp_get_supp_count
// being counts[id]. class_ids holds the ids of the class list in its order (kNoId for a class
// that no transaction holds).
tagIdOrder fp_order_ids(const std::vector<std::uint64_t>& counts,
                        const std::vector<std::uint32_t>& class_ids);

// Returns, per id, its number of occurrences in the transactions of ids, repeats counting.
std::vector<std::uint64_t> fp_count_ids(const tagItemIds& ids);

// Reorders every transaction of ids in place exactly as fp_convert_stream does with a support
// list whose records are in the order of rank.
// REQUIRES: rank has an entry for every id, and no two ids share a rank.
void fp_order_stream(tagItemIds& ids, const std::vector<std::uint32_t>& rank);

}  // namespace ARL

#endif  // LODE_MINER_MINING_SUPPORT_H_
