/*
 * Turns string transactions into owned string paths: classes are indexed, a maker is built over
 * views of the transactions, and a thread team fills one slot per record.
 */
#include "miner/mining/prefix_paths.h"

#include "miner/mining/path_maker.h"
#include "miner/mining/thread_team.h"

namespace ARL {

tagClassIndex fp_index_classes(const ItemList& classes) {
  tagClassIndex index;
  index.first_position = decltype(index.first_position)(classes.size());
  for (std::size_t k = 0; k < classes.size(); ++k) {
    const auto position = static_cast<std::uint32_t>(k);
    // A repeated class keeps its first position: b, a, b gives (b, 0), (a, 1).
    if (index.first_position.try_emplace(classes[k], position).second) {
      index.distinct.emplace_back(classes[k], position);
    }
  }
  return index;
}

TransactionList fp_extract_prefix_paths(TransactionList transactions, ItemList classes,
                                        double support_ratio) {
  const tagPathMaker maker =
      fp_make_path_maker(view_slice_items(transactions), fp_index_classes(classes), support_ratio);
  // Each path goes to the slot of its own record, so the paths stand in support order whatever
  // the team size.
  TransactionList paths(maker.records.size());
  fp_make_paths(maker, fp_default_team(),
                [&](std::size_t record, std::size_t, const tagPathScratch& made) {
                  // Needs no lock: each record is visited once, and paths is not resized
                  // meanwhile.
                  ItemList& named = paths[record];
                  named.reserve(made.path.size());
                  // Copies the text, since the names view transactions, which ends with this call.
                  for (const std::uint32_t x : made.path) named.emplace_back(maker.names[x]);
                });
  return paths;
}

}  // namespace ARL
