#ifndef LODE_MINER_MPI_EXCHANGE_H_
#define LODE_MINER_MPI_EXCHANGE_H_

#include <mpi.h>

#include <cstddef>
#include <string>

#include "common/status.h"
#include "miner/fold/measure_fold.h"
#include "miner/fold/share_fold.h"
#include "miner/mpi/share_codec.h"

// The collective steps of a distributed run. Every rank of comm calls each of them, in the same
// order, from the thread that started MPI.

// Returns ok on every rank when mine is ok on every rank. Otherwise every rank gets a failed
// status, and rank 0 the message of the lowest-numbered rank that failed (sent to rank 0), so
// that rank 0 alone prints it and no rank goes on alone.
[[nodiscard]] tagStatus mpi_agree(MPI_Comm comm, tagStatus mine);

// Makes bytes on every rank a copy of rank 0's bytes.
void mpi_broadcast_bytes(MPI_Comm comm, std::string& bytes);

// The folds and extras of all ranks gathered on rank 0 and folded in rank order, which is slice
// order.
struct tagGatheredFold {
  ARL::tagShareFold fold;
  // The extras of all ranks, folded by mpi_fold_extras; near_classes has an entry per class.
  tagRunExtras extras;
  // The bytes this rank sent in the gather: its encoded fold and extras, and their size.
  std::size_t sent_bytes = 0;
};

// Sends the fold and extras of every rank to rank 0, encoded as one message
// (mpi_encode_rank_share; the sizes with MPI_Gather, the bytes with MPI_Gatherv) and, on rank 0,
// decodes them and merges them in rank order into result.fold and result.extras. Other ranks get
// an empty fold and extras. Messages too large together for MPI's int counts fail on every rank;
// one that does not decode fails on rank 0 only, so the caller agrees on the outcome next.
// REQUIRES: mine is for class_count classes on every rank, and extras.near_classes holds at most
// class_count entries.
[[nodiscard]] tagStatus mpi_gather_folds(MPI_Comm comm, const ARL::tagShareFold& mine,
                                         const tagRunExtras& extras, std::size_t class_count,
                                         tagGatheredFold& result);

// The same for the measure counts of every rank, merged on rank 0 in rank order into result
// (other ranks get empty counts); sent is the bytes this rank sent.
[[nodiscard]] tagStatus mpi_gather_measures(MPI_Comm comm, const ARL::tagMeasureFold& mine,
                                            ARL::tagMeasureFold& result, std::size_t& sent);

#endif  // LODE_MINER_MPI_EXCHANGE_H_
