#ifndef LODE_TESTS_REFERENCE_SUPPORT_H_
#define LODE_TESTS_REFERENCE_SUPPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "miner/mining/items.h"

namespace reference::ARL {

// The support of one item: how often it occurs in a set of transactions.
struct tagFpSuppCount {
  std::uint64_t count = 0;
  std::string item;
};

using SupportList = std::vector<tagFpSuppCount>;

// Returns one record per element of items: its number of occurrences in transactions, every
// repeat within a transaction counting. The records are ordered by count, highest first; records
// of equal count keep the order of items.
SupportList fp_get_supp_count(::ARL::ItemList items, const ::ARL::TransactionList& transactions);

// Puts the items of every transaction into support order, in place. The order is: the records of
// the classes (the first record of each class, once however often the class is listed), highest
// count first and, among equal counts, in class-list order; then the other records in the order
// of supports. Each transaction is walked once per record in that order and the record's item,
// when found, is swapped into the next place, so it starts with its items that have a record, in
// that order, followed by the rest (repeated occurrences, items without a record). The number of
// transactions and the length of each never change.
void fp_convert_stream(SupportList supports, ::ARL::TransactionList& transactions,
                       const ::ARL::ItemList& classes);

}  // namespace reference::ARL

#endif  // LODE_TESTS_REFERENCE_SUPPORT_H_
