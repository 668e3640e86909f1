#include "miner/input/xz_decoder.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

namespace ARL {

struct tagXzDecoder {
  lzma_stream stream = LZMA_STREAM_INIT;
  // The threads each stream is decoded on; 1 for liblzma's single-threaded decoder.
  std::uint32_t threads = 1;
  // Set from the first byte of a stream until liblzma has read its footer.
  bool in_stream = false;
  // Zero bytes of stream padding since the last stream ended.
  std::uint64_t padding = 0;
};

namespace {

// The first bytes of every stream. Bytes after a stream and its padding that do not begin with
// them start no stream, and are corrupt data, not a stream cut short.
constexpr std::array<unsigned char, 6> kStreamMagic = {0xfd, 0x37, 0x7a, 0x58, 0x5a, 0x00};

// The most memory liblzma's threaded decoder may take for its threads' blocks before it decodes
// on fewer threads (and then on one, in bounded memory): a block of xz -T0 at its default level
// takes about 33 MiB to decode, so this is room for two or three at once, and a run's peak stays
// near 150 MB.
constexpr std::uint64_t kThreadedMemory = std::uint64_t{96} << 20;

// The most threads liblzma's threaded decoder takes.
constexpr std::size_t kMostThreads = 16384;

// Readies the decoder for a stream that starts with the next byte; false when memory ran out.
bool start_stream(tagXzDecoder& decoder) {
  // No memory limit for a single thread, as xz -dc has none by default. lzma_end is safe after a
  // failed init, and on a stream never started.
  lzma_end(&decoder.stream);
  decoder.stream = LZMA_STREAM_INIT;
  lzma_ret result = LZMA_OK;
  if (decoder.threads > 1) {
    lzma_mt options{};
    options.threads = decoder.threads;
    options.memlimit_threading = kThreadedMemory;
    options.memlimit_stop = UINT64_MAX;
    result = lzma_stream_decoder_mt(&decoder.stream, &options);
  } else {
    result = lzma_stream_decoder(&decoder.stream, UINT64_MAX, 0);
  }
  decoder.in_stream = result == LZMA_OK;
  return decoder.in_stream;
}

// Whether the bytes of in that fall among a stream's first bytes match the magic.
bool stream_start_matches(std::span<const char> in) {
  const std::size_t count = std::min(in.size(), kStreamMagic.size());
  return std::equal(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(count),
                    kStreamMagic.begin(),
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

// Decodes the stream begun from the front of in into the front of out, taking the bytes used
// from both.
DecodeStep decode_stream(tagXzDecoder& decoder, std::span<const char>& in, std::span<char>& out,
                         bool input_at_end) {
  lzma_stream& stream = decoder.stream;
  stream.next_in = reinterpret_cast<const std::uint8_t*>(in.data());
  stream.avail_in = in.size();
  stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
  stream.avail_out = out.size();
  // LZMA_FINISH is only given once no bytes follow in: it tells the decoder that the stream must
  // end with them.
  const lzma_action action = input_at_end ? LZMA_FINISH : LZMA_RUN;
  DecodeStep step = DecodeStep::more;
  for (;;) {
    const lzma_ret result = lzma_code(&stream, action);
    if (result == LZMA_STREAM_END) {
      // The footer is read: what follows is padding, another stream, or the end.
      decoder.in_stream = false;
      decoder.padding = 0;
      break;
    }
    if (result == LZMA_BUF_ERROR) {
      // No progress is possible: with LZMA_FINISH the input ended inside the stream.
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
    // the input it is called again, until it says the stream ended or was cut short.
    if (stream.avail_in == 0 && !input_at_end) break;
  }
  in = in.subspan(in.size() - stream.avail_in);
  out = out.subspan(out.size() - stream.avail_out);
  return step;
}

}  // namespace

void tagXzDecoderFree::operator()(tagXzDecoder* decoder) const {
  lzma_end(&decoder->stream);
  delete decoder;
}

std::unique_ptr<tagXzDecoder, tagXzDecoderFree> xz_decoder_create(std::size_t threads) {
  std::unique_ptr<tagXzDecoder, tagXzDecoderFree> decoder(new tagXzDecoder);
  decoder->threads = static_cast<std::uint32_t>(std::clamp<std::size_t>(threads, 1, kMostThreads));
  // The first stream's decoder is made here, so that running out of memory shows at once.
  if (!start_stream(*decoder)) return nullptr;
  return decoder;
}

DecodeStep xz_decode(tagXzDecoder& decoder, std::span<const char>& in, std::span<char> out,
                     bool input_at_end, std::size_t& produced) {
  assert(!out.empty());
  const std::size_t out_size = out.size();
  const DecodeStep step = [&] {
    for (;;) {
      if (!decoder.in_stream) {
        // Stream padding: zero bytes, four at a time, between and after streams.
        const auto zeros = std::find_if(in.begin(), in.end(), [](char c) { return c != '\0'; });
        decoder.padding += static_cast<std::uint64_t>(zeros - in.begin());
        in = in.subspan(static_cast<std::size_t>(zeros - in.begin()));
        if (in.empty()) {
          if (!input_at_end) return DecodeStep::more;
          return decoder.padding % 4 == 0 ? DecodeStep::finished : DecodeStep::corrupt;
        }
        if (decoder.padding % 4 != 0 || !stream_start_matches(in)) return DecodeStep::corrupt;
        if (!start_stream(decoder)) return DecodeStep::no_memory;
      }
      if (out.empty()) return DecodeStep::more;
      const DecodeStep stream_step = decode_stream(decoder, in, out, input_at_end);
      if (stream_step != DecodeStep::more || decoder.in_stream) return stream_step;
    }
  }();
  produced = out_size - out.size();
  return step;
}

}  // namespace ARL
