#include "miner/input/bzip2_decoder.h"

#include <bzlib.h>

#include <algorithm>
#include <cassert>
#include <climits>

namespace ARL {

struct tagBzip2Decoder {
  bz_stream stream{};
  // BZ2_bzDecompressInit succeeded and BZ2_bzDecompressEnd is still owed.
  bool initialised = false;
  // Set from the first byte of a stream until its end-of-stream marker and checksum are read.
  bool in_stream = false;
};

namespace {

// libbz2 counts in unsigned int; larger spans are handed over in parts.
unsigned int clamp_count(std::size_t count) {
  return static_cast<unsigned int>(std::min<std::size_t>(count, UINT_MAX));
}

// Makes the stream ready for a new bzip2 stream; false when memory ran out.
bool start_stream(tagBzip2Decoder& decoder) {
  if (decoder.initialised) BZ2_bzDecompressEnd(&decoder.stream);
  decoder.stream = bz_stream{};
  decoder.initialised = BZ2_bzDecompressInit(&decoder.stream, 0, 0) == BZ_OK;
  return decoder.initialised;
}

}  // namespace

void tagBzip2DecoderFree::operator()(tagBzip2Decoder* decoder) const {
  if (decoder->initialised) BZ2_bzDecompressEnd(&decoder->stream);
  delete decoder;
}

std::unique_ptr<tagBzip2Decoder, tagBzip2DecoderFree> bzip2_decoder_create() {
  std::unique_ptr<tagBzip2Decoder, tagBzip2DecoderFree> decoder(new tagBzip2Decoder);
  if (!start_stream(*decoder)) return nullptr;
  return decoder;
}

DecodeStep bzip2_decode(tagBzip2Decoder& decoder, std::span<const char>& in, std::span<char> out,
                        bool input_at_end, std::size_t& produced) {
  assert(!out.empty());
  produced = 0;
  for (;;) {
    if (out.empty()) return DecodeStep::more;
    if (!decoder.in_stream) {
      if (in.empty()) return input_at_end ? DecodeStep::finished : DecodeStep::more;
      // The stream before has ended: libbz2 has no reset, so a new state reads the next one.
      if (!decoder.initialised && !start_stream(decoder)) return DecodeStep::no_memory;
      decoder.in_stream = true;
    }
    bz_stream& stream = decoder.stream;
    const unsigned int in_count = clamp_count(in.size());
    const unsigned int out_count = clamp_count(out.size());
    // libbz2 never writes through next_in; its type predates const.
    stream.next_in = const_cast<char*>(in.data());
    stream.avail_in = in_count;
    stream.next_out = out.data();
    stream.avail_out = out_count;
    const int result = BZ2_bzDecompress(&stream);
    in = in.subspan(in_count - stream.avail_in);
    const std::size_t written = out_count - stream.avail_out;
    out = out.subspan(written);
    produced += written;
    switch (result) {
      case BZ_STREAM_END:
        // Another stream may follow, as in files joined with cat.
        BZ2_bzDecompressEnd(&stream);
        decoder.initialised = false;
        decoder.in_stream = false;
        continue;
      case BZ_OK:
        break;
      case BZ_MEM_ERROR:
        return DecodeStep::no_memory;
      default:
        return DecodeStep::corrupt;
    }
    // Room left in out means the decoder has written all it can from the input it was given.
    if (!out.empty() && in.empty()) {
      return input_at_end ? DecodeStep::truncated : DecodeStep::more;
    }
  }
}

}  // namespace ARL
