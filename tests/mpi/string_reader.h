#ifndef LODE_TESTS_MPI_STRING_READER_H_
#define LODE_TESTS_MPI_STRING_READER_H_

#include <algorithm>
#include <cstring>
#include <string>

#include "miner/mpi/rank_range.h"

// A reader over the bytes of text, which must outlive it, standing in for a rank's MPI-IO file.
inline ARL::ReadAt string_reader(const std::string& text) {
  return [&text](std::uint64_t offset, std::span<char> buffer, std::size_t& got) {
    got = offset >= text.size() ? 0 : std::min(buffer.size(), text.size() - offset);
    if (got > 0) std::memcpy(buffer.data(), text.data() + offset, got);
    return status_ok();
  };
}

#endif  // LODE_TESTS_MPI_STRING_READER_H_
