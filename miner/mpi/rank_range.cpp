#include "miner/mpi/rank_range.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "common/thread_team.h"
#include "miner/slicing/line_feeds.h"
#include "miner/slicing/line_format.h"

namespace ARL {

namespace {

constexpr std::size_t kScanBlock = std::size_t{1} << 20;

// The failure of a read that comes back short of the file's size, which was taken when the file
// was opened: the file shrank under the run.
tagStatus dataset_shrank() {
  return status_error(StatusKind::io, "the dataset became shorter while it was read");
}

// Hands the bytes from..to to fn(offset, bytes) in blocks, in order, until fn returns false.
template <typename Fn>
tagStatus scan(const ReadAt& read_at, std::uint64_t from, std::uint64_t to, Fn&& fn) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(kScanBlock);
  while (from < to) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kScanBlock, to - from));
    std::size_t got = 0;
    tagStatus status = read_at(from, std::span<char>(buffer.get(), want), got);
    if (!status.ok) return status;
    if (got == 0) return dataset_shrank();
    if (!fn(from, std::string_view(buffer.get(), got))) break;
    from += got;
  }
  return status_ok();
}

}  // namespace

tagByteRange mpi_byte_range(std::uint64_t size, int rank, int ranks) {
  assert(0 <= rank && rank < ranks);
  // Quotient and remainder keep the products below size, however large the file.
  const auto n = static_cast<std::uint64_t>(ranks);
  const auto r = static_cast<std::uint64_t>(rank);
  const std::uint64_t base = size / n;
  const std::uint64_t extra = size % n;
  const std::uint64_t begin = r * base + std::min(r, extra);
  return {begin, begin + base + (r < extra ? 1 : 0)};
}

tagStatus mpi_count_range(const ReadAt& read_at, tagByteRange range, std::uint64_t file_size,
                          tagRangeCount& count, std::size_t threads, std::uint64_t piece) {
  assert(range.begin <= range.end && range.end <= file_size);
  assert(threads >= 1 && piece >= 1);
  count = {};
  const std::uint64_t length = range.end - range.begin;
  const std::uint64_t pieces = length == 0 ? 0 : (length - 1) / piece + 1;
  std::vector<std::uint64_t> line_ends(pieces, 0);
  std::vector<tagStatus> failures(pieces, status_ok());
  std::atomic<std::uint64_t> next{0};
  char last = lines::kLineFeed;
  const std::size_t team = fit_team_to_work(threads, pieces, 1);
  run_team(team, [&](std::size_t) {
    for (std::uint64_t at = next++; at < pieces; at = next++) {
      const std::uint64_t from = range.begin + at * piece;
      const std::uint64_t to = std::min(range.end, from + piece);
      failures[at] = scan(read_at, from, to, [&](std::uint64_t, std::string_view bytes) {
        // The slicer's search, 64 bytes a step, told to pass more line feeds than any block
        // holds: what it took from wanted is the block's count.
        std::size_t wanted = SIZE_MAX;
        pass_line_feeds(bytes.data(), bytes.data() + bytes.size(), wanted);
        line_ends[at] += SIZE_MAX - wanted;
        if (at + 1 == pieces) last = bytes.back();
        return true;
      });
    }
  });
  for (std::uint64_t at = 0; at < pieces; ++at) {
    if (!failures[at].ok) return failures[at];
    count.line_ends += line_ends[at];
  }
  count.open_last_line = range.end == file_size && last != lines::kLineFeed;
  return status_ok();
}

tagStatus mpi_find_first_slice(const ReadAt& read_at, tagByteRange range,
                               std::uint64_t lines_before, std::uint64_t slice_size,
                               tagSliceStart& start) {
  assert(range.begin <= range.end);
  assert(slice_size > 0);
  start = {};
  if (range.begin == range.end) return status_ok();
  bool line_starts_here = range.begin == 0;
  if (!line_starts_here) {
    char before = 0;
    std::size_t got = 0;
    tagStatus status = read_at(range.begin - 1, std::span<char>(&before, 1), got);
    if (!status.ok) return status;
    if (got != 1) return dataset_shrank();
    line_starts_here = before == lines::kLineFeed;
  }
  // range.begin lies in line lines_before; after k more line feeds, line lines_before + k starts.
  const std::uint64_t first_line = lines_before + (line_starts_here ? 0 : 1);
  const std::uint64_t target = (first_line + slice_size - 1) / slice_size * slice_size;
  std::uint64_t to_pass = target - lines_before;
  if (to_pass == 0) {
    start = {true, range.begin, target};
    return status_ok();
  }
  // The line after a line feed at q starts at q + 1, inside the range only when q + 1 < end.
  return scan(read_at, range.begin, range.end - 1,
              [&](std::uint64_t offset, std::string_view bytes) {
                for (std::size_t i = 0; i < bytes.size(); ++i) {
                  if (bytes[i] != lines::kLineFeed || --to_pass != 0) continue;
                  start = {true, offset + i + 1, target};
                  return false;
                }
                return true;
              });
}

std::uint64_t mpi_region_end(std::span<const std::uint64_t> first_slices, int rank,
                             std::uint64_t file_size) {
  assert(0 <= rank && static_cast<std::size_t>(rank) < first_slices.size());
  // Later ranks' first slices lie in later ranges, so the first one found is the nearest.
  for (std::size_t r = static_cast<std::size_t>(rank) + 1; r < first_slices.size(); ++r) {
    if (first_slices[r] != kNoSlice) return first_slices[r];
  }
  return file_size;
}

tagStatus mpi_find_region_end(const ReadAt& read_at, std::uint64_t file_size,
                              std::span<const std::uint64_t> line_ends_before, int rank,
                              std::uint64_t slice_size, std::uint64_t& end) {
  assert(0 <= rank && static_cast<std::size_t>(rank) + 1 < line_ends_before.size());
  assert(slice_size > 0);
  end = file_size;
  const int ranks = static_cast<int>(line_ends_before.size()) - 1;
  for (int r = rank + 1; r < ranks; ++r) {
    const auto at = static_cast<std::size_t>(r);
    // The lines that start in range r are numbered from line_ends_before[r] to at most
    // line_ends_before[r + 1]; without a multiple of slice_size among them no slice starts there.
    const std::uint64_t first = line_ends_before[at];
    // The whole dataset in one slice starts at line 0 alone, in the first range.
    if (slice_size == UINT64_MAX ||
        (first % slice_size != 0 && first / slice_size == line_ends_before[at + 1] / slice_size)) {
      continue;
    }
    tagSliceStart start;
    tagStatus status = mpi_find_first_slice(read_at, mpi_byte_range(file_size, r, ranks), first,
                                            slice_size, start);
    if (!status.ok) return status;
    if (start.found) {
      end = start.offset;
      return status_ok();
    }
  }
  return status_ok();
}

ARL::BlockReader mpi_region_reader(ReadAt read_at, std::uint64_t begin, std::uint64_t end) {
  assert(begin <= end);
  auto next = std::make_shared<std::uint64_t>(begin);
  return [read_at = std::move(read_at), next, end](std::span<char> buffer, std::size_t& got) {
    got = 0;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - *next));
    if (want == 0) return status_ok();
    tagStatus status = read_at(*next, buffer.first(want), got);
    if (!status.ok) return status;
    if (got != want) return dataset_shrank();
    *next += got;
    return status_ok();
  };
}

}  // namespace ARL
