#ifndef LODE_MINER_INPUT_GZIP_DECODER_H_
#define LODE_MINER_INPUT_GZIP_DECODER_H_

#include <cstddef>
#include <memory>
#include <span>

#include "miner/input/decode_step.h"

// zlib's inflate state between blocks, for gzip data of one or more members (as gzip -c a b
// writes them) read in pieces.
struct tagGzipDecoder;

struct tagGzipDecoderFree {
  void operator()(tagGzipDecoder* decoder) const;
};

// Returns a decoder at the start of the data, or null when memory ran out.
std::unique_ptr<tagGzipDecoder, tagGzipDecoderFree> gzip_decoder_create();

// Decodes from the front of in into the front of out: in loses the bytes taken, produced is the
// number of bytes written to out. input_at_end says that no bytes follow in. Members follow each
// other; zero bytes after the last member are padding and skipped; anything else after a member
// that does not start another one, or any non-zero byte after the padding, is corrupt.
// REQUIRES: out is not empty.
DecodeStep gzip_decode(tagGzipDecoder& decoder, std::span<const char>& in, std::span<char> out,
                       bool input_at_end, std::size_t& produced);

#endif  // LODE_MINER_INPUT_GZIP_DECODER_H_
