#ifndef LODE_MINER_MPI_EXCHANGE_H_
#define LODE_MINER_MPI_EXCHANGE_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "miner/fold/measure_fold.h"
#include "miner/fold/share_fold.h"
#include "miner/mining/items.h"
#include "miner/mpi/share_codec.h"

namespace ARL {

// What the messages of a distributed run hold, without MPI. Each message carries the sending
// rank's outcome of its part so far next to its data, so that the ranks agree on a failure in the
// same step that carries the data: the message of the lowest-numbered failing rank is the one
// rank 0 prints, and no rank goes on past a failure it has seen.

// Returns a message of status and, when it is ok, fields: an item list (mpi_encode_items) of
// "1" and the fields, or of "0" and the failure's message.
std::string mpi_encode_outcome(const tagStatus& status, const ItemList& fields = {});

// Decodes a message made by mpi_encode_outcome into status and fields. A message that does not
// decode is a failure that says what arrived damaged and from which rank ("the <what> of rank
// N arrived damaged"). A failure is of kind peer, whatever its kind was on the sending rank: the
// message carries the text alone, which is all that the receiving ranks act on.
void mpi_decode_outcome(std::string_view message, std::string_view what, int rank,
                        tagStatus& status, ItemList& fields);

// Decodes the messages of every rank, by rank, into their fields, and returns the outcome of the
// lowest-numbered rank that failed, or ok. fields has an entry per message.
[[nodiscard]] tagStatus mpi_decode_outcomes(std::span<const std::string> messages,
                                            std::string_view what, std::vector<ItemList>& fields);

// The folds and extras of all ranks folded in rank order, which is slice order.
struct tagGatheredFold {
  ARL::tagShareFold fold;
  // The extras of all ranks, folded by mpi_fold_extras; near_classes has an entry per class.
  tagRunExtras extras;
};

// Decodes each rank's share (mpi_encode_rank_share), given in rank order, and merges them into
// result. A share that does not decode fails ("the class shares of rank N are damaged").
[[nodiscard]] tagStatus mpi_merge_shares(std::span<const std::string_view> shares,
                                         std::size_t class_count, tagGatheredFold& result);

// The same for each rank's measure counts (mpi_encode_measures), merged into result.
[[nodiscard]] tagStatus mpi_merge_measures(std::span<const std::string_view> measures,
                                           ARL::tagMeasureFold& result);

}  // namespace ARL

#endif  // LODE_MINER_MPI_EXCHANGE_H_
