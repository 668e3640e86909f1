#ifndef LODE_MINER_PIPELINE_WHOLE_DATASET_ROOM_H_
#define LODE_MINER_PIPELINE_WHOLE_DATASET_ROOM_H_

#include <cstddef>
#include <cstdint>

#include "common/status.h"
#include "miner/mining/item_ids.h"

namespace ARL {

// Tells whether the mining of the whole dataset (--slice all) as ids, on a team of `threads`,
// fits in the memory the process can have (memory_room): its support index keeps a bit per
// distinct item and transaction, tens of gigabytes for a long dataset of many items. Fails when
// it does not, before any of it is made, with "--slice all needs about <bytes> for <n>
// transactions of <m> distinct items; this process can have <bytes>: use --slice <lines>", the
// lines a slice of which would fit whatever items it holds: a failure of kind memory, so that a
// caller that reports running out of memory in a way of its own reports this so too.
[[nodiscard]] tagStatus fp_check_whole_dataset_room(const tagItemIds& ids, std::size_t threads);

// The same with the need and the room given: the message, or ok when need <= room.
[[nodiscard]] tagStatus fp_whole_dataset_verdict(std::uint64_t need, std::uint64_t room,
                                                 std::uint64_t transactions, std::uint64_t items);

}  // namespace ARL

#endif  // LODE_MINER_PIPELINE_WHOLE_DATASET_ROOM_H_
