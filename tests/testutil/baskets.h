#ifndef LODE_TESTS_TESTUTIL_BASKETS_H_
#define LODE_TESTS_TESTUTIL_BASKETS_H_

#include <string>

#include "miner/mining/items.h"

// Returns lines random transactions, the same for the same seed: each a class "class1" to
// "class5" followed by 3 to 25 items "item0" to "item1999".
std::string random_baskets(int lines, unsigned seed);

// Returns transactions with each item that a transaction already holds earlier dropped, the first
// occurrence kept in place: the baskets as sets, as the streaming run mines them.
ARL::TransactionList as_sets(ARL::TransactionList transactions);

#endif  // LODE_TESTS_TESTUTIL_BASKETS_H_
