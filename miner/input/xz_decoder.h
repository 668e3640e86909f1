#ifndef LODE_MINER_INPUT_XZ_DECODER_H_
#define LODE_MINER_INPUT_XZ_DECODER_H_

#include <cstddef>
#include <memory>
#include <span>

#include "miner/input/decode_step.h"

namespace ARL {

// liblzma's decoder state between blocks, for xz data of one or more streams (as cat a.xz b.xz
// joins them) read in pieces.
struct tagXzDecoder;

struct tagXzDecoderFree {
  void operator()(tagXzDecoder* decoder) const;
};

// Returns a decoder at the start of the data, or null when memory ran out.
std::unique_ptr<tagXzDecoder, tagXzDecoderFree> xz_decoder_create();

// Decodes from the front of in into the front of out: in loses the bytes taken, produced is the
// number of bytes written to out. input_at_end says that no bytes follow in. Streams follow each
// other, with stream padding between them as xz allows; anything else after a stream is corrupt.
// REQUIRES: out is not empty.
DecodeStep xz_decode(tagXzDecoder& decoder, std::span<const char>& in, std::span<char> out,
                     bool input_at_end, std::size_t& produced);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_XZ_DECODER_H_
