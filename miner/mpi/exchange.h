#ifndef LODE_MINER_MPI_EXCHANGE_H_
#define LODE_MINER_MPI_EXCHANGE_H_

#include <mpi.h>

#include <cstddef>
#include <string>

#include "common/status.h"
#include "miner/fold/measure_fold.h"
#include "miner/fold/share_fold.h"

// The collective steps of a distributed run. Every rank of comm calls each of them, in the same
// order, from the thread that started MPI.

// Returns ok on every rank when mine is ok on every rank. Otherwise every rank gets a failed
// status, and rank 0 the message of the lowest-numbered rank that failed (sent to rank 0), so
// that rank 0 alone prints it and no rank goes on alone.
[[nodiscard]] tagStatus mpi_agree(MPI_Comm comm, tagStatus mine);

// Makes bytes on every rank a copy of rank 0's bytes.
void mpi_broadcast_bytes(MPI_Comm comm, std::string& bytes);

// The folds of all ranks gathered on rank 0 and folded in rank order, which is slice order.
struct tagGatheredFold {
  ARL::tagShareFold fold;
  // The bytes this rank sent in the gather: its encoded fold and its size.
  std::size_t sent_bytes = 0;
};

// Sends the encoded fold of every rank to rank 0 (the sizes with MPI_Gather, the bytes with
// MPI_Gatherv) and, on rank 0, decodes and merges them in rank order into result.fold. Other
// ranks get an empty fold. Folds too large together for MPI's int counts fail on every rank; a
// fold that does not decode fails on rank 0 only, so the caller agrees on the outcome next.
// REQUIRES: mine is for class_count classes on every rank.
[[nodiscard]] tagStatus mpi_gather_folds(MPI_Comm comm, const ARL::tagShareFold& mine,
                                         std::size_t class_count, tagGatheredFold& result);

// The same for the measure counts of every rank, merged on rank 0 in rank order into result
// (other ranks get empty counts); sent is the bytes this rank sent.
[[nodiscard]] tagStatus mpi_gather_measures(MPI_Comm comm, const ARL::tagMeasureFold& mine,
                                            ARL::tagMeasureFold& result, std::size_t& sent);

#endif  // LODE_MINER_MPI_EXCHANGE_H_
