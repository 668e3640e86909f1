#ifndef LODE_MINER_INPUT_GZIP_CHECK_H_
#define LODE_MINER_INPUT_GZIP_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace ARL {

// What a gzip member's trailer says of its data, or what its data turned out to be: the CRC-32
// and the length modulo 2^32.
struct tagGzipTrailer {
  std::uint32_t crc = 0;
  std::uint32_t size = 0;

  bool operator==(const tagGzipTrailer&) const = default;
};

// What a decoder that leaves the check to its caller learnt since it was last asked: where the
// members that ended have their data end in its output (bytes since the decoder was created,
// known as the deflate data ends, before the output past it is given out), and the trailers read
// (which may come a call later than the end of their member's data).
struct tagGzipMemberLog {
  std::vector<std::uint64_t> data_ends;
  std::vector<tagGzipTrailer> trailers;
};

// The check of decoded gzip data against its members' trailers, kept by whoever sees the data in
// order: the CRC-32 and length of the member being seen, the member ends ahead, and the members
// seen and the trailers read that have not yet been compared.
struct tagGzipCheck {
  std::uint64_t offset = 0;
  tagGzipTrailer current;
  std::deque<std::uint64_t> data_ends;
  std::deque<tagGzipTrailer> seen;
  std::deque<tagGzipTrailer> trailers;
  // A member did not match its trailer: every later call fails too.
  bool failed = false;
};

// Moves the ends and trailers of from to the end of into.
void gzip_log_append(tagGzipMemberLog& into, tagGzipMemberLog& from);

// Adds the log's ends and trailers to check, and empties log.
void gzip_check_add_log(tagGzipCheck& check, tagGzipMemberLog& log);

// Adds data, the decoder's next output bytes, to check and compares every member that ended
// within or before them with its trailer once both are known. Returns false at the first member
// whose data does not match its trailer, and at every call after it.
// REQUIRES: every member end up to the end of data was added before data.
[[nodiscard]] bool gzip_check_data(tagGzipCheck& check, std::span<const char> data);

// Returns whether every member seen by check was compared with its trailer, as at the end of
// data that finished cleanly.
bool gzip_check_complete(const tagGzipCheck& check);

// The CRC-32 of two pieces of data one after the other, from the CRC-32 of each and the length
// of the second.
std::uint32_t gzip_crc32_combine(std::uint32_t first, std::uint32_t second,
                                 std::uint64_t second_size);

// The CRC-32 of gzip (reflected, as zlib's crc32), continued from crc over data.
std::uint32_t gzip_crc32(std::uint32_t crc, std::span<const char> data);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_GZIP_CHECK_H_
