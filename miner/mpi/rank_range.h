#ifndef LODE_MINER_MPI_RANK_RANGE_H_
#define LODE_MINER_MPI_RANK_RANGE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

#include "common/status.h"
#include "miner/pipeline/stream_run.h"

namespace ARL {

// The bytes a rank owns and the slices in them. The file is cut into even byte ranges, one per
// rank; every rank counts the line feeds of its own range, finds the first slice that starts in
// it from the number of line feeds before it, and reads its slices from there to the next rank's
// first slice. Nothing here calls MPI: the ranks' counts and offsets come in as arguments, and the
// bytes through a ReadAt.

// Reads the dataset from offset on into buffer and sets got to the number of bytes read: all of
// buffer, or fewer only where the file ends (0 at or past its end). A failed read returns the
// message to print. The MPI-IO file of a rank and a string in tests both take this shape.
using ReadAt =
    std::function<tagStatus(std::uint64_t offset, std::span<char> buffer, std::size_t& got)>;

// A run of bytes of the dataset file: offsets begin (included) to end (excluded).
struct tagByteRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// Returns the range of rank when a file of size bytes is cut into ranks consecutive ranges, as
// even as possible: the first size % ranks ranges are one byte longer. With more ranks than
// bytes the last ranges are empty; together the ranges cover the file once, in rank order.
// REQUIRES: 0 <= rank < ranks.
tagByteRange mpi_byte_range(std::uint64_t size, int rank, int ranks);

// What a rank learns from its own bytes before the ranks compare counts.
struct tagRangeCount {
  // The line feeds in the range.
  std::uint64_t line_ends = 0;
  // Whether the range holds the file's last byte and that byte is not a line feed: the file's
  // last line then has no line feed of its own and still counts.
  bool open_last_line = false;
};

// The bytes a member of the counting team of mpi_count_range takes at a time: few enough pieces
// to share out cheaply, enough of them for a team to keep busy to the end of a range of a few
// hundred MB.
inline constexpr std::uint64_t kCountPieceBytes = std::uint64_t{16} << 20;

// Counts the line feeds of range and says whether it ends the file on an open line.
// file_size is the dataset's size; the range lies inside it. Summed over the ranks, the counts
// give the file's transactions: lines::line_count(line_ends, open_last_line)
// (miner/slicing/line_format.h). With threads above 1, a team of up to that many threads
// (run_team) counts pieces of piece bytes of the range at once, and read_at must take calls from
// all of them at once; the count is the same on any number. A failed read returns the failure of
// the piece nearest the range's start among those that failed.
// REQUIRES: range.begin <= range.end <= file_size; threads >= 1; piece >= 1.
[[nodiscard]] tagStatus mpi_count_range(const ReadAt& read_at, tagByteRange range,
                                        std::uint64_t file_size, tagRangeCount& count,
                                        std::size_t threads = 1,
                                        std::uint64_t piece = kCountPieceBytes);

// Where the first slice that a rank owns starts.
struct tagSliceStart {
  bool found = false;
  // The byte offset of the slice's first line and that line's number in the file, from 0.
  std::uint64_t offset = 0;
  std::uint64_t line = 0;
};

// Finds the first line that starts inside range and whose number is a multiple of slice_size:
// the start of the first slice the rank owns. lines_before is the number of line feeds before
// range.begin (the exclusive scan of the ranks' counts). A line starts at offset 0 and after
// every line feed, except that a final line feed starts no line. found stays false when no slice
// starts in the range. Reads the range and the byte before it, nothing else.
// REQUIRES: range.end <= the file's size; range.begin <= range.end; slice_size > 0.
[[nodiscard]] tagStatus mpi_find_first_slice(const ReadAt& read_at, tagByteRange range,
                                             std::uint64_t lines_before, std::uint64_t slice_size,
                                             tagSliceStart& start);

// The first-slice offset of a rank in whose range no slice starts.
inline constexpr std::uint64_t kNoSlice = std::numeric_limits<std::uint64_t>::max();

// Returns where the slices of rank end: at the first slice of the next rank that has one, or at
// the end of the file. first_slices holds every rank's first-slice offset in rank order (kNoSlice
// for a rank without slices), so the bytes from rank's own first slice to the returned offset are
// exactly its slices, the last one read to its end however far past the rank's range it runs.
// REQUIRES: 0 <= rank < first_slices.size().
std::uint64_t mpi_region_end(std::span<const std::uint64_t> first_slices, int rank,
                             std::uint64_t file_size);

// Finds where the slices of rank end, as mpi_region_end does, without the other ranks' first
// slices: from the line feeds before every rank's range (line_ends_before holds ranks + 1
// numbers, the last the file's total), it looks for the first slice of each later rank in turn
// by reading that rank's range, skipping the ranges in which no slice number can start. A later
// rank's first slice lies within the bytes that rank mines anyway, so the reads go no further
// than rank's own region and the start of the next slice. end is the file's size when no later
// rank has a slice.
// REQUIRES: 0 <= rank < line_ends_before.size() - 1; slice_size > 0.
[[nodiscard]] tagStatus mpi_find_region_end(const ReadAt& read_at, std::uint64_t file_size,
                                            std::span<const std::uint64_t> line_ends_before,
                                            int rank, std::uint64_t slice_size, std::uint64_t& end);

// Returns a block reader that hands out the bytes begin..end of the dataset in order and then
// ends, for the streaming run to cut and mine. A read that finds the file shorter than end fails.
// Called by one thread at a time (the run's serial input stage), not necessarily the same one.
// REQUIRES: begin <= end.
ARL::BlockReader mpi_region_reader(ReadAt read_at, std::uint64_t begin, std::uint64_t end);

}  // namespace ARL

#endif  // LODE_MINER_MPI_RANK_RANGE_H_
