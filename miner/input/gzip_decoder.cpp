#include "miner/input/gzip_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <climits>

struct tagGzipDecoder {
  z_stream stream{};
  // Set from the first byte of a member until its trailer has been checked.
  bool in_member = false;
  // Set once a zero byte came where a member could start: only zero bytes may follow.
  bool in_padding = false;
};

namespace {

// zlib counts in unsigned int; larger spans are handed over in parts.
uInt clamp_count(std::size_t count) {
  return static_cast<uInt>(std::min<std::size_t>(count, UINT_MAX));
}

}  // namespace

void tagGzipDecoderFree::operator()(tagGzipDecoder* decoder) const {
  inflateEnd(&decoder->stream);
  delete decoder;
}

std::unique_ptr<tagGzipDecoder, tagGzipDecoderFree> gzip_decoder_create() {
  std::unique_ptr<tagGzipDecoder, tagGzipDecoderFree> decoder(new tagGzipDecoder);
  // 16 + MAX_WBITS: a gzip header and trailer around each member, nothing else accepted.
  if (inflateInit2(&decoder->stream, 16 + MAX_WBITS) != Z_OK) {
    // inflateEnd is safe on a stream whose init failed, so the deleter may run.
    return nullptr;
  }
  return decoder;
}

DecodeStep gzip_decode(tagGzipDecoder& decoder, std::span<const char>& in, std::span<char> out,
                       bool input_at_end, std::size_t& produced) {
  assert(!out.empty());
  z_stream& stream = decoder.stream;
  produced = 0;
  for (;;) {
    if (out.empty()) return DecodeStep::more;
    if (!decoder.in_member) {
      // Zero bytes after the last member are padding (a tape block's rest), as zcat reads them.
      // A member starts with 0x1f, so a zero byte can only start the padding.
      if (decoder.in_padding || (!in.empty() && in.front() == '\0')) {
        decoder.in_padding = true;
        const auto zeros = std::find_if(in.begin(), in.end(), [](char c) { return c != '\0'; });
        if (zeros != in.end()) return DecodeStep::corrupt;
        in = in.subspan(in.size());
        return input_at_end ? DecodeStep::finished : DecodeStep::more;
      }
      if (in.empty()) return input_at_end ? DecodeStep::finished : DecodeStep::more;
      decoder.in_member = true;
    }
    const uInt in_count = clamp_count(in.size());
    const uInt out_count = clamp_count(out.size());
    // zlib never writes through next_in; its type predates const.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = in_count;
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = out_count;
    const int result = inflate(&stream, Z_NO_FLUSH);
    in = in.subspan(in_count - stream.avail_in);
    const std::size_t written = out_count - stream.avail_out;
    out = out.subspan(written);
    produced += written;
    switch (result) {
      case Z_STREAM_END:
        // Another member may follow, as in files joined with cat.
        inflateReset(&stream);
        decoder.in_member = false;
        continue;
      case Z_OK:
      case Z_BUF_ERROR:
        break;
      case Z_MEM_ERROR:
        return DecodeStep::no_memory;
      default:
        return DecodeStep::corrupt;
    }
    // Room left in out means inflate has written all it can from the input it was given.
    if (!out.empty() && in.empty()) {
      return input_at_end ? DecodeStep::truncated : DecodeStep::more;
    }
  }
}
