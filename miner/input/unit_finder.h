#ifndef LODE_MINER_INPUT_UNIT_FINDER_H_
#define LODE_MINER_INPUT_UNIT_FINDER_H_

#include <cstdint>

#include "miner/input/dataset_codec.h"

namespace ARL {

// Finds in the compressed regular file open on fd, of size bytes, where the unit that follows the
// one starting at offset from may start: the next gzip member or zstd frame, without decoding
// the one at from. Sets next (above from) and returns true when it finds one, false when it finds
// none before the end of the file (or the bytes at from are not of the codec's format).
//
// zstd: the frame at from is walked by its block headers, so next is where its last block (and
// checksum) ends. gzip: a member written by bgzip says its length in its header; for any other
// member next is the first offset after from whose bytes look like a member's header (the magic,
// deflate, no reserved flag, a known XFL and OS), which may lie inside the member's deflate data.
// Either way next is a guess: whether a unit starts there shows only once the unit before has
// been decoded and ends there.
// REQUIRES: codec is gzip or zstd.
bool find_next_unit(DatasetCodec codec, int fd, std::uint64_t size, std::uint64_t from,
                    std::uint64_t& next);

// Whether the gzip or zstd data from offset first of the file open on fd (size bytes) holds more
// than one unit, as far as is cheap to see: the first zstd frame, walked, ends before the file
// does; a gzip member is written by bgzip, or something that looks like a member's header lies
// within the first kUnitLookAhead bytes. A single unit is decoded as well on one thread, and a
// file whose second unit starts later is read as one unit.
// REQUIRES: codec is gzip or zstd.
inline constexpr std::uint64_t kUnitLookAhead = std::uint64_t{4} << 20;
bool several_units(DatasetCodec codec, int fd, std::uint64_t size, std::uint64_t first);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_UNIT_FINDER_H_
