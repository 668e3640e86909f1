#ifndef LODE_MINER_PIPELINE_WHOLE_DATASET_ROOM_H_
#define LODE_MINER_PIPELINE_WHOLE_DATASET_ROOM_H_

#include <cstddef>
#include <cstdint>

#include "common/status.h"
#include "miner/mining/item_ids.h"

namespace ARL {

// The shape of a whole dataset as ids, measured or foreseen.
struct tagWholeDatasetShape {
  std::uint64_t transactions = 0;
  // Items in all, repeats within a transaction dropped.
  std::uint64_t items = 0;
  std::uint64_t distinct = 0;
  // The tree's nodes per item, from 0 to 1: what the transactions share of their beginnings.
  double nodes_per_item = 1;
};

// Returns the tree's nodes per item of a part of a dataset, ids with repeats dropped, as its own
// mining would order it: the part's beginnings are shared less than a whole dataset's, so this
// foresees the whole's tree from above.
double fp_nodes_per_item(tagItemIds ids);

// Returns about how many bytes the mining of a whole dataset of that shape takes on a team of
// `threads`: its ids, then the larger of their sorted copy and what fp_path_maker_bytes counts.
std::uint64_t fp_whole_dataset_bytes(const tagWholeDatasetShape& shape, std::size_t threads);

// Tells whether the mining of the whole dataset (--slice all), of that shape, fits in the memory
// the process can have (memory_room): its support index keeps a bit per distinct item and
// transaction, tens of gigabytes for a long dataset of many items. Fails when it does not, before
// any of it is made, with "--slice all needs about <bytes> for <n> transactions of <m> distinct
// items; this process can have <bytes>: use --slice <lines>", the lines a slice of which would fit
// whatever items it holds: a failure of kind memory, so that a caller that reports running out of
// memory in a way of its own reports this so too. With foreseen, the shape is foreseen from a
// first part of the dataset, and the message says "about <n> transactions" and "<m> distinct
// items or more".
[[nodiscard]] tagStatus fp_check_whole_dataset_room(const tagWholeDatasetShape& shape,
                                                    std::size_t threads, bool foreseen = false);

// The same with the need and the room given: the message, or ok when need <= room.
[[nodiscard]] tagStatus fp_whole_dataset_verdict(std::uint64_t need, std::uint64_t room,
                                                 std::uint64_t transactions, std::uint64_t items,
                                                 bool foreseen = false);

}  // namespace ARL

#endif  // LODE_MINER_PIPELINE_WHOLE_DATASET_ROOM_H_
