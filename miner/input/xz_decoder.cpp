#include "miner/input/xz_decoder.h"

#include <lzma.h>

#include <cassert>
#include <cstdint>

namespace ARL {

struct tagXzDecoder {
  lzma_stream stream = LZMA_STREAM_INIT;
};

void tagXzDecoderFree::operator()(tagXzDecoder* decoder) const {
  lzma_end(&decoder->stream);
  delete decoder;
}

std::unique_ptr<tagXzDecoder, tagXzDecoderFree> xz_decoder_create() {
  std::unique_ptr<tagXzDecoder, tagXzDecoderFree> decoder(new tagXzDecoder);
  // No memory limit, as xz -dc has none by default; LZMA_CONCATENATED reads stream after stream
  // until LZMA_FINISH says the input has ended. lzma_end is safe after a failed init.
  if (lzma_stream_decoder(&decoder->stream, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
    return nullptr;
  }
  return decoder;
}

DecodeStep xz_decode(tagXzDecoder& decoder, std::span<const char>& in, std::span<char> out,
                     bool input_at_end, std::size_t& produced) {
  assert(!out.empty());
  lzma_stream& stream = decoder.stream;
  stream.next_in = reinterpret_cast<const std::uint8_t*>(in.data());
  stream.avail_in = in.size();
  stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
  stream.avail_out = out.size();
  // LZMA_FINISH is only given once no bytes follow in: it tells the decoder that the last stream
  // must end with them.
  const lzma_action action = input_at_end ? LZMA_FINISH : LZMA_RUN;
  DecodeStep step = DecodeStep::more;
  for (;;) {
    const lzma_ret result = lzma_code(&stream, action);
    if (result == LZMA_STREAM_END) {
      step = DecodeStep::finished;
      break;
    }
    if (result == LZMA_BUF_ERROR) {
      // No progress is possible: with LZMA_FINISH the input ended inside a stream.
      step = input_at_end ? DecodeStep::truncated : DecodeStep::more;
      break;
    }
    if (result == LZMA_MEM_ERROR || result == LZMA_MEMLIMIT_ERROR) {
      step = DecodeStep::no_memory;
      break;
    }
    if (result != LZMA_OK) {
      step = DecodeStep::corrupt;
      break;
    }
    if (stream.avail_out == 0) break;
    // Room left in out means the decoder has written all it can from this input; at the end of
    // the input it is called again, until it says the data ended or was cut short.
    if (stream.avail_in == 0 && !input_at_end) break;
  }
  in = in.subspan(in.size() - stream.avail_in);
  produced = out.size() - stream.avail_out;
  return step;
}

}  // namespace ARL
