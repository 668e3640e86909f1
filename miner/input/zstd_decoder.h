#ifndef LODE_MINER_INPUT_ZSTD_DECODER_H_
#define LODE_MINER_INPUT_ZSTD_DECODER_H_

#include <cstddef>
#include <memory>
#include <span>

#include "miner/input/decode_step.h"

namespace ARL {

// libzstd's decompression state between blocks, for zstd data of one or more frames read in
// pieces.
struct tagZstdDecoder;

struct tagZstdDecoderFree {
  void operator()(tagZstdDecoder* decoder) const;
};

// Returns a decoder at the start of the data, or null when memory ran out. With one_frame it
// reads one frame (a skippable one counts) and no more: zstd_decode says finished at its end,
// with the bytes after it left in its input, for the caller to decode anew.
std::unique_ptr<tagZstdDecoder, tagZstdDecoderFree> zstd_decoder_create(bool one_frame = false);

// Decodes from the front of in into the front of out: in loses the bytes taken, produced is the
// number of bytes written to out. input_at_end says that no bytes follow in. Frames (skippable
// ones included) follow each other; anything after a frame that does not start another one is
// corrupt.
// REQUIRES: out is not empty.
DecodeStep zstd_decode(tagZstdDecoder& decoder, std::span<const char>& in, std::span<char> out,
                       bool input_at_end, std::size_t& produced);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_ZSTD_DECODER_H_
