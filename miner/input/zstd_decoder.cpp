#include "miner/input/zstd_decoder.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <cassert>

namespace ARL {

struct tagZstdDecoder {
  ZSTD_DStream* stream = nullptr;
  // True before the first frame and after each completed one: the data may end here.
  bool between_frames = true;
  // zstd_decode finishes at the end of the first frame.
  bool one_frame = false;
};

void tagZstdDecoderFree::operator()(tagZstdDecoder* decoder) const {
  // Accepts null, so a decoder whose ZSTD_createDStream failed is freed the same way.
  ZSTD_freeDStream(decoder->stream);
  delete decoder;
}

std::unique_ptr<tagZstdDecoder, tagZstdDecoderFree> zstd_decoder_create(bool one_frame) {
  std::unique_ptr<tagZstdDecoder, tagZstdDecoderFree> decoder(new tagZstdDecoder);
  decoder->one_frame = one_frame;
  decoder->stream = ZSTD_createDStream();
  if (decoder->stream == nullptr) return nullptr;
  return decoder;
}

DecodeStep zstd_decode(tagZstdDecoder& decoder, std::span<const char>& in, std::span<char> out,
                       bool input_at_end, std::size_t& produced) {
  assert(!out.empty());
  ZSTD_inBuffer source{in.data(), in.size(), 0};
  ZSTD_outBuffer target{out.data(), out.size(), 0};
  DecodeStep step = DecodeStep::more;
  for (;;) {
    if (target.pos == target.size) break;
    if (source.pos == source.size && decoder.between_frames) {
      if (input_at_end) step = DecodeStep::finished;
      break;
    }
    const std::size_t result = ZSTD_decompressStream(decoder.stream, &target, &source);
    if (ZSTD_isError(result)) {
      step = ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation ? DecodeStep::no_memory
                                                                       : DecodeStep::corrupt;
      break;
    }
    decoder.between_frames = result == 0;
    if (decoder.between_frames && decoder.one_frame) {
      step = DecodeStep::finished;
      break;
    }
    // Room left in the output means the decoder has flushed all it can from this input.
    if (!decoder.between_frames && source.pos == source.size && target.pos < target.size) {
      if (input_at_end) step = DecodeStep::truncated;
      break;
    }
  }
  in = in.subspan(source.pos);
  produced = target.pos;
  return step;
}

}  // namespace ARL
