#ifndef LODE_MINER_INPUT_BZIP2_DECODER_H_
#define LODE_MINER_INPUT_BZIP2_DECODER_H_

#include <cstddef>
#include <memory>
#include <span>

#include "miner/input/decode_step.h"

namespace ARL {

// libbz2's decompression state between blocks, for bzip2 data of one or more streams (as cat
// a.bz2 b.bz2 joins them, and as bzcat reads them) read in pieces.
struct tagBzip2Decoder;

struct tagBzip2DecoderFree {
  void operator()(tagBzip2Decoder* decoder) const;
};

// Returns a decoder at the start of the data, or null when memory ran out.
std::unique_ptr<tagBzip2Decoder, tagBzip2DecoderFree> bzip2_decoder_create();

// Decodes from the front of in into the front of out: in loses the bytes taken, produced is the
// number of bytes written to out. input_at_end says that no bytes follow in. Streams follow each
// other; anything after a stream that does not start another one is corrupt.
// REQUIRES: out is not empty.
DecodeStep bzip2_decode(tagBzip2Decoder& decoder, std::span<const char>& in, std::span<char> out,
                        bool input_at_end, std::size_t& produced);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_BZIP2_DECODER_H_
