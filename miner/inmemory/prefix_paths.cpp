#include "miner/inmemory/prefix_paths.h"

#include "common/core_count.h"
#include "miner/mining/class_index.h"
#include "miner/mining/path_maker.h"
#include "miner/mining/slice_items.h"

namespace ARL {

TransactionList fp_extract_prefix_paths(TransactionList transactions, ItemList classes,
                                        double support_ratio) {
  const tagPathMaker maker =
      fp_make_path_maker(view_slice_items(transactions), fp_index_classes(classes), support_ratio);
  // Each path goes to the slot of its own record, so the paths stand in support order whatever
  // the team size.
  TransactionList paths(maker.records.size());
  fp_make_paths(maker, choose_thread_count(),
                [&](std::size_t record, std::size_t, const tagPathScratch& made) {
                  ItemList& named = paths[record];
                  named.reserve(made.path.size());
                  for (const std::uint32_t x : made.path) named.emplace_back(maker.names[x]);
                });
  return paths;
}

}  // namespace ARL
