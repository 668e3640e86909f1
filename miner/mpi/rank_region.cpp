#include "miner/mpi/rank_region.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>

std::uint64_t mpi_region_end(std::span<const std::uint64_t> first_slices, int rank,
                             std::uint64_t file_size) {
  assert(0 <= rank && static_cast<std::size_t>(rank) < first_slices.size());
  // Later ranks' first slices lie in later ranges, so the first one found is the nearest.
  for (std::size_t r = static_cast<std::size_t>(rank) + 1; r < first_slices.size(); ++r) {
    if (first_slices[r] != kNoSlice) return first_slices[r];
  }
  return file_size;
}

ARL::tagBlockReader mpi_region_reader(ReadAt read_at, std::uint64_t begin, std::uint64_t end) {
  assert(begin <= end);
  auto next = std::make_shared<std::uint64_t>(begin);
  return [read_at = std::move(read_at), next, end](std::span<char> buffer, std::size_t& got) {
    got = 0;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - *next));
    if (want == 0) return status_ok();
    tagStatus status = read_at(*next, buffer.first(want), got);
    if (!status.ok) return status;
    // The file shrank under the run: its size was taken when it was opened.
    if (got != want) return status_error("the dataset became shorter while it was read");
    *next += got;
    return status_ok();
  };
}
