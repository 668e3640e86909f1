#ifndef LODE_MINER_MINING_CANONICAL_ORDER_H_
#define LODE_MINER_MINING_CANONICAL_ORDER_H_

#include "miner/mining/item_ids.h"
#include "miner/mining/items.h"

namespace ARL {

// The FP-tree of a mining call, and so its prefix paths, depend on the order of the transactions
// where counts tie. Mined in a fixed order, the same transactions give the same paths however
// their lines were ordered: these put them into ascending order, a transaction compared as the
// sequence of its items (each by the item order), a proper prefix first.

// Puts the transactions of ids in that order. Ids ascend in item order, so their sequences compare
// as the items' do.
void fp_sort_transactions(tagItemIds& ids);

// Sorts transactions into the same order.
void fp_sort_transactions(TransactionList& transactions);

}  // namespace ARL

#endif  // LODE_MINER_MINING_CANONICAL_ORDER_H_
