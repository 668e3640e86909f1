/*
 * Matches decoded gzip output with member trailers, whichever of the two becomes known first. A
 * decoder's log feeds member ends and trailers into the check's queues; output bytes then advance
 * a running CRC and length, cut at each queued end. Finished members and trailers pair up by
 * position, so ends must be queued before the bytes they bound.
 */
#include "miner/input/gzip_check.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <climits>

#if LODE_HAVE_ISAL
#include <isa-l/crc.h>
#endif

namespace ARL {

namespace {

// Compares the members seen with the trailers read, in order, as far as both are known.
bool compare_known(tagGzipCheck& check) {
  while (!check.seen.empty() && !check.trailers.empty()) {
    if (check.seen.front() != check.trailers.front()) return false;
    check.seen.pop_front();
    check.trailers.pop_front();
  }
  return true;
}

// Moves the elements of from to the end of into.
template <typename Into, typename From>
void move_to_end(Into& into, From& from) {
  into.insert(into.end(), from.begin(), from.end());
  // Emptying the source lets the same log be filled again without its entries being queued twice.
  from.clear();
}

void add_to_member(tagGzipCheck& check, std::span<const char> data) {
  check.current.crc = gzip_crc32(check.current.crc, data);
  // Wraps like the trailer's length: a member of 2^32 + 5 bytes counts as 5.
  check.current.size += static_cast<std::uint32_t>(data.size());
  check.offset += data.size();
}

}  // namespace

std::uint32_t gzip_crc32(std::uint32_t crc, std::span<const char> data) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
#if LODE_HAVE_ISAL
  return crc32_gzip_refl(crc, bytes, data.size());
#else
  // zlib counts in 32 bits.
  std::size_t left = data.size();
  // Empty data skips zlib altogether, which would return its initial value rather than crc for a
  // null pointer.
  while (left > 0) {
    const auto count = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
    crc = static_cast<std::uint32_t>(crc32(crc, bytes, count));
    bytes += count;
    left -= count;
  }
  return crc;
#endif
}

std::uint32_t gzip_crc32_combine(std::uint32_t first, std::uint32_t second,
                                 std::uint64_t second_size) {
  return static_cast<std::uint32_t>(
      crc32_combine(first, second, static_cast<z_off_t>(second_size)));
}

void gzip_check_add_log(tagGzipCheck& check, tagGzipMemberLog& log) {
  move_to_end(check.data_ends, log.data_ends);
  move_to_end(check.trailers, log.trailers);
}

void gzip_log_append(tagGzipMemberLog& into, tagGzipMemberLog& from) {
  move_to_end(into.data_ends, from.data_ends);
  move_to_end(into.trailers, from.trailers);
}

bool gzip_check_data(tagGzipCheck& check, std::span<const char> data) {
  if (check.failed) return false;
  // With offset 100, 50 bytes of data and ends at 120 and 150, the parts are 20 and 30 bytes; <=
  // closes the second member now, leaving nothing for the next.
  while (!check.data_ends.empty() && check.data_ends.front() <= check.offset + data.size()) {
    assert(check.data_ends.front() >= check.offset);
    const std::size_t part = check.data_ends.front() - check.offset;
    add_to_member(check, data.first(part));
    data = data.subspan(part);
    check.data_ends.pop_front();
    check.seen.push_back(check.current);
    check.current = {};
  }
  add_to_member(check, data);
  check.failed = !compare_known(check);
  return !check.failed;
}

bool gzip_check_complete(const tagGzipCheck& check) {
  // A leftover end means the output stopped short of it; a leftover in seen or trailers lacks its
  // counterpart.
  return check.seen.empty() && check.trailers.empty() && check.data_ends.empty();
}

}  // namespace ARL
