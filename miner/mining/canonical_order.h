#ifndef LODE_MINER_MINING_CANONICAL_ORDER_H_
#define LODE_MINER_MINING_CANONICAL_ORDER_H_

#include "miner/mining/items.h"
#include "miner/mining/slice_items.h"

namespace ARL {

// The FP-tree of a mining call, and so its prefix paths, depend on the order of the transactions
// where counts tie. Mined in a fixed order, the same transactions give the same paths however
// their lines were ordered: these put them into ascending order, a transaction compared as the
// sequence of its items (each by the item order), a proper prefix first.

// Returns transactions in that order; the views are those of transactions.
tagSliceItems fp_sort_transactions(const tagSliceItems& transactions);

// Sorts transactions into the same order.
void fp_sort_transactions(TransactionList& transactions);

}  // namespace ARL

#endif  // LODE_MINER_MINING_CANONICAL_ORDER_H_
