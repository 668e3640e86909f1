#ifndef LODE_MINER_MINING_CANONICAL_ORDER_H_
#define LODE_MINER_MINING_CANONICAL_ORDER_H_

#include "miner/mining/item_ids.h"
#include "miner/mining/items.h"

namespace ARL {

// The FP-tree of a mining call, and so its prefix paths, depend on the order of the transactions
// where counts tie. Mined in a fixed order, the same transactions give the same paths however
// their lines were ordered: these put them into ascending order, a transaction compared as the
// sequence of its items (each by the item order), a proper prefix first.

// Puts the items of each transaction of ids into ascending order, then the transactions into that
// order: the same sets give the same ids whatever the order of the lines and of the items within
// them. Ids ascend in item order, so their sequences compare as the items' do.
// REQUIRES: no transaction repeats an item (fp_drop_repeated_items).
void fp_sort_transactions(tagItemIds& ids);

// Sorts transactions into that order as they are, each compared as the sequence of its items as
// written.
void fp_sort_transactions(TransactionList& transactions);

}  // namespace ARL

#endif  // LODE_MINER_MINING_CANONICAL_ORDER_H_
