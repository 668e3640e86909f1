#ifndef LODE_MINER_MPI_RANGE_LINES_H_
#define LODE_MINER_MPI_RANGE_LINES_H_

#include <cstdint>

#include "common/status.h"
#include "miner/mpi/byte_ranges.h"
#include "miner/mpi/read_at.h"

// What a rank learns from its own bytes before the ranks compare counts.
struct tagRangeCount {
  // The line feeds in the range.
  std::uint64_t line_ends = 0;
  // Whether the range holds the file's last byte and that byte is not a line feed: the file's
  // last line then has no line feed of its own and still counts.
  bool open_last_line = false;
};

// Counts the line feeds of range and says whether it ends the file on an open line.
// file_size is the dataset's size; the range lies inside it.
// REQUIRES: range.begin <= range.end <= file_size.
[[nodiscard]] tagStatus mpi_count_range(const ReadAt& read_at, tagByteRange range,
                                        std::uint64_t file_size, tagRangeCount& count);

// Returns the number of transactions of a file from the sums of the ranks' counts: one per line
// feed, and one more for a last line without one.
std::uint64_t mpi_transaction_count(std::uint64_t line_ends, bool open_last_line);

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

#endif  // LODE_MINER_MPI_RANGE_LINES_H_
