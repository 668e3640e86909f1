#include "miner/mpi/exchange.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "miner/mpi/share_codec.h"

namespace {

constexpr int kMessageTag = 1;
// A message is one line; a longer one is cut, never sent whole.
constexpr std::size_t kMaxMessage = 4096;
// Broadcasts go in pieces that MPI's int counts can hold.
constexpr std::size_t kPiece = std::size_t{1} << 30;

int rank_of(MPI_Comm comm) {
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  return rank;
}

int size_of(MPI_Comm comm) {
  int size = 0;
  MPI_Comm_size(comm, &size);
  return size;
}

}  // namespace

tagStatus mpi_agree(MPI_Comm comm, tagStatus mine) {
  const int rank = rank_of(comm);
  const int ranks = size_of(comm);
  const int failed = mine.ok ? ranks : rank;
  int first = ranks;
  MPI_Allreduce(&failed, &first, 1, MPI_INT, MPI_MIN, comm);
  if (first == ranks) return status_ok();
  if (first == 0) return rank == 0 ? mine : status_error({});
  if (rank == first) {
    const std::string& text = mine.message;
    const int length = static_cast<int>(std::min(text.size(), kMaxMessage));
    MPI_Send(text.data(), length, MPI_CHAR, 0, kMessageTag, comm);
    return mine;
  }
  if (rank != 0) return status_error({});
  std::string text(kMaxMessage, '\0');
  MPI_Status status;
  MPI_Recv(text.data(), static_cast<int>(kMaxMessage), MPI_CHAR, first, kMessageTag, comm, &status);
  int length = 0;
  MPI_Get_count(&status, MPI_CHAR, &length);
  text.resize(static_cast<std::size_t>(std::max(length, 0)));
  return status_error(std::move(text));
}

void mpi_broadcast_bytes(MPI_Comm comm, std::string& bytes) {
  std::uint64_t size = bytes.size();
  MPI_Bcast(&size, 1, MPI_UINT64_T, 0, comm);
  bytes.resize(static_cast<std::size_t>(size));
  for (std::size_t done = 0; done < bytes.size(); done += kPiece) {
    const std::size_t piece = std::min(kPiece, bytes.size() - done);
    MPI_Bcast(bytes.data() + done, static_cast<int>(piece), MPI_CHAR, 0, comm);
  }
}

namespace {

// Sends bytes of every rank to rank 0; on rank 0, all holds them one after the other and parts
// views each rank's, in rank order. sent is the bytes this rank sent, its size included.
tagStatus gather_bytes(MPI_Comm comm, const std::string& bytes, std::string& all,
                       std::vector<std::string_view>& parts, std::size_t& sent) {
  const int rank = rank_of(comm);
  const int ranks = size_of(comm);
  // Every rank learns the total, so all of them turn down a gather that is too large together.
  const std::uint64_t own = bytes.size();
  std::uint64_t total = 0;
  MPI_Allreduce(&own, &total, 1, MPI_UINT64_T, MPI_SUM, comm);
  if (total > static_cast<std::uint64_t>(INT_MAX)) {
    return status_error("the class shares are too large to gather on one rank");
  }

  const int size = static_cast<int>(own);
  std::vector<int> sizes(rank == 0 ? static_cast<std::size_t>(ranks) : 0);
  MPI_Gather(&size, 1, MPI_INT, sizes.data(), 1, MPI_INT, 0, comm);
  std::vector<int> offsets(sizes.size());
  if (rank == 0) {
    int offset = 0;
    for (std::size_t r = 0; r < sizes.size(); ++r) {
      offsets[r] = offset;
      offset += sizes[r];
    }
    all.resize(static_cast<std::size_t>(offset));
  }
  MPI_Gatherv(bytes.data(), size, MPI_CHAR, all.data(), sizes.data(), offsets.data(), MPI_CHAR, 0,
              comm);
  sent = bytes.size() + sizeof size;
  parts.clear();
  for (std::size_t r = 0; r < sizes.size(); ++r) {
    parts.emplace_back(all.data() + offsets[r], static_cast<std::size_t>(sizes[r]));
  }
  return status_ok();
}

}  // namespace

tagStatus mpi_gather_folds(MPI_Comm comm, const ARL::tagShareFold& mine, const tagRunExtras& extras,
                           std::size_t class_count, tagGatheredFold& result) {
  assert(mine.classes.size() == class_count);
  assert(extras.near_classes.size() <= class_count);
  result = {.fold = ARL::fp_start_fold(class_count), .extras = {}, .sent_bytes = 0};
  result.extras.near_classes.resize(class_count);
  std::string all;
  std::vector<std::string_view> parts;
  tagStatus status =
      gather_bytes(comm, mpi_encode_rank_share(mine, extras), all, parts, result.sent_bytes);
  if (!status.ok) return status;
  for (std::size_t r = 0; r < parts.size(); ++r) {
    ARL::tagShareFold fold;
    tagRunExtras later;
    if (!mpi_decode_rank_share(parts[r], class_count, fold, later)) {
      return status_error("the class shares of rank " + std::to_string(r) + " are damaged");
    }
    ARL::fp_fold_merge(result.fold, std::move(fold));
    mpi_fold_extras(result.extras, std::move(later));
  }
  return status_ok();
}

tagStatus mpi_gather_measures(MPI_Comm comm, const ARL::tagMeasureFold& mine,
                              ARL::tagMeasureFold& result, std::size_t& sent) {
  result = {};
  std::string all;
  std::vector<std::string_view> parts;
  tagStatus status = gather_bytes(comm, mpi_encode_measures(mine), all, parts, sent);
  if (!status.ok) return status;
  for (std::size_t r = 0; r < parts.size(); ++r) {
    ARL::tagMeasureFold fold;
    if (!mpi_decode_measures(parts[r], fold)) {
      return status_error("the measure counts of rank " + std::to_string(r) + " are damaged");
    }
    ARL::fp_merge_measures(result, fold);
  }
  return status_ok();
}
