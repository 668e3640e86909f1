#ifndef LODE_MINER_SLICING_LINE_FEEDS_H_
#define LODE_MINER_SLICING_LINE_FEEDS_H_

#include <cstddef>

namespace ARL {

// Returns the byte after the wanted-th line feed of [at, end) and sets wanted to 0, or, when the
// bytes hold fewer, returns end and takes the number they hold from wanted. Line feeds are
// counted 256 bytes at a time and looked for 64 bytes at a time only in the 256 that hold the
// wanted one, so long lines cost about the same per byte as short ones.
// REQUIRES: wanted > 0.
const char* pass_line_feeds(const char* at, const char* end, std::size_t& wanted);

}  // namespace ARL

#endif  // LODE_MINER_SLICING_LINE_FEEDS_H_
