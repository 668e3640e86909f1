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

// Returns a decoder at the start of the data, or null when memory ran out. With threads above 1
// each stream is decoded by liblzma's threaded decoder, its blocks on up to that many threads of
// liblzma's own, as far as their memory allows (a stream of one block, as xz writes it without
// -T, decodes on one); the bytes come out in the same order either way.
std::unique_ptr<tagXzDecoder, tagXzDecoderFree> xz_decoder_create(std::size_t threads = 1);

// Decodes from the front of in into the front of out: in loses the bytes taken, produced is the
// number of bytes written to out. input_at_end says that no bytes follow in. Streams follow each
// other, with stream padding (zero bytes, a multiple of four) between and after them as xz
// allows; anything else after a stream that does not start another one (with its magic bytes) is
// corrupt, while a stream's magic cut short is truncated.
// REQUIRES: out is not empty.
DecodeStep xz_decode(tagXzDecoder& decoder, std::span<const char>& in, std::span<char> out,
                     bool input_at_end, std::size_t& produced);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_XZ_DECODER_H_
