#ifndef LODE_MINER_MINING_BASKET_SETS_H_
#define LODE_MINER_MINING_BASKET_SETS_H_

#include "miner/mining/item_ids.h"

namespace ARL {

// A basket is a set: an item bought twice (two order lines of one product, a name written twice
// in a line) is in the basket once, as every count of a basket's items assumes.

// Drops from every transaction of ids each item that it already holds earlier, keeping the first
// occurrence of each item where it stands, so the items' order is otherwise unchanged; returns
// the number of items dropped, and sets ids.repeat_free. ids.names stays as it is (every name
// still occurs). Transactions without a repeated item keep their items as they were; when
// ids.repeat_free is set already, nothing is read.
// Called from several threads at once, on distinct ids.
std::size_t fp_drop_repeated_items(tagItemIds& ids);

}  // namespace ARL

#endif  // LODE_MINER_MINING_BASKET_SETS_H_
