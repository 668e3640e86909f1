#include "miner/input/gzip_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstdint>

#if LODE_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace ARL {

struct tagGzipDecoder {
  GzipInflater inflater = GzipInflater::zlib;
  z_stream stream{};
#if LODE_HAVE_ISAL
  // ISA-L keeps 64 KiB of history in its state, so the state lives on the heap.
  std::unique_ptr<inflate_state> isal;
  // The member's header as read so far: isal_inflate would start it anew at each call, and so
  // lose a header's optional fields when they come in pieces.
  isal_gzip_header header{};
  // Bytes of the current member handed to ISA-L so far, to find the header's flags byte.
  std::size_t member_taken = 0;
  // ISA-L inflates the deflate data alone, without a CRC; the trailer after it is read here, as
  // far as it has come, and compared here (check) or by the caller (defer_check, from log).
  std::array<unsigned char, 8> trailer{};
  std::size_t trailer_got = 0;
  bool defer_check = false;
  std::uint64_t produced = 0;
  tagGzipCheck check;
#endif
  // Filled only while the check is deferred, which zlib never does.
  tagGzipMemberLog log;
  // Set from the first byte of a member until its trailer has been checked.
  bool in_member = false;
  // Bytes of the current member taken from the input so far, by either inflater.
  std::size_t member_in = 0;
  // Set once a zero byte came where a member could start: only zero bytes may follow.
  bool in_padding = false;
  // gzip_decode finishes at the end of the first member (gzip_decoder_stop_at_member_end).
  bool one_member = false;
};

namespace {

// The first bytes of every member: the magic and the method (deflate). Bytes after a member that
// do not begin with them start no member, and are corrupt data, not a member cut short.
constexpr std::array<unsigned char, 3> kMemberStart = {0x1f, 0x8b, 0x08};

// What one call of an inflater did with a member.
enum class InflateStep { going, member_end, corrupt, no_memory };

// Both libraries count in 32 bits; larger spans are handed over in parts.
std::uint32_t clamp_count(std::size_t count) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(count, UINT_MAX));
}

// Inflates from the front of in into the front of out with zlib, taking the bytes used from both.
InflateStep inflate_zlib(tagGzipDecoder& decoder, std::span<const char>& in, std::span<char>& out) {
  z_stream& stream = decoder.stream;
  const uInt in_count = clamp_count(in.size());
  const uInt out_count = clamp_count(out.size());
  // zlib never writes through next_in; its type predates const.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  stream.avail_in = in_count;
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = out_count;
  const int result = inflate(&stream, Z_NO_FLUSH);
  in = in.subspan(in_count - stream.avail_in);
  out = out.subspan(out_count - stream.avail_out);
  switch (result) {
    case Z_STREAM_END:
      // Another member may follow, as in files joined with cat.
      inflateReset(&stream);
      return InflateStep::member_end;
    case Z_OK:
    case Z_BUF_ERROR:
      return InflateStep::going;
    case Z_MEM_ERROR:
      return InflateStep::no_memory;
    default:
      return InflateStep::corrupt;
  }
}

#if LODE_HAVE_ISAL
// The gzip header's flags byte: its offset in a member, and the bits no gzip defines, which
// zlib refuses and ISA-L would skip.
constexpr std::size_t kFlagsOffset = 3;
constexpr unsigned char kReservedFlags = 0xe0;

// Compares what the log holds with the data made since the last call, unless the caller does.
bool check_here(tagGzipDecoder& decoder, std::span<const char> made) {
  if (decoder.defer_check) return true;
  gzip_check_add_log(decoder.check, decoder.log);
  return gzip_check_data(decoder.check, made);
}

std::uint32_t little_endian_word(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Takes the member's trailer from the front of in, as much of it as in holds; the member ends
// with the trailer's last byte.
InflateStep read_trailer(tagGzipDecoder& decoder, std::span<const char>& in) {
  const std::size_t count = std::min(in.size(), decoder.trailer.size() - decoder.trailer_got);
  std::copy_n(in.begin(), count, decoder.trailer.begin() + decoder.trailer_got);
  decoder.trailer_got += count;
  decoder.member_taken += count;
  in = in.subspan(count);
  if (decoder.trailer_got < decoder.trailer.size()) return InflateStep::going;
  decoder.log.trailers.push_back({.crc = little_endian_word(decoder.trailer.data()),
                                  .size = little_endian_word(decoder.trailer.data() + 4)});
  if (!check_here(decoder, {})) return InflateStep::corrupt;
  return InflateStep::member_end;
}

// Moves the whole bytes left in ISA-L's bit buffer at the end of the deflate data, the first of
// the trailer's, into the trailer; the bits before them are the last byte's padding.
void take_trailer_from_bits(tagGzipDecoder& decoder) {
  inflate_state& state = *decoder.isal;
  std::uint64_t bits = state.read_in;
  std::int32_t length = state.read_in_length;
  bits >>= length % 8;
  length -= length % 8;
  while (length >= 8 && decoder.trailer_got < decoder.trailer.size()) {
    decoder.trailer[decoder.trailer_got++] = static_cast<unsigned char>(bits & 0xff);
    bits >>= 8;
    length -= 8;
  }
  state.read_in = 0;
  state.read_in_length = 0;
}

// Inflates from the front of in into the front of out with ISA-L, which also reads the member's
// header, taking the bytes used from both; the trailer that follows the deflate data is read by
// read_trailer. A header field ISA-L skips by itself (reserved flags) is refused here, as zlib
// refuses it. ISA-L stops at the end of the deflate data, with the bytes after it that it had
// already loaded left in its bit buffer, from where take_trailer_from_bits takes them.
InflateStep inflate_isal(tagGzipDecoder& decoder, std::span<const char>& in, std::span<char>& out) {
  inflate_state& state = *decoder.isal;
  if (state.block_state == ISAL_BLOCK_FINISH) return read_trailer(decoder, in);
  if (decoder.member_taken <= kFlagsOffset && in.size() > kFlagsOffset - decoder.member_taken &&
      (static_cast<unsigned char>(in[kFlagsOffset - decoder.member_taken]) & kReservedFlags) != 0) {
    return InflateStep::corrupt;
  }
  const std::uint32_t in_count = clamp_count(in.size());
  const std::uint32_t out_count = clamp_count(out.size());
  // ISA-L never writes through next_in either.
  state.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(in.data()));
  state.avail_in = in_count;
  state.next_out = reinterpret_cast<std::uint8_t*>(out.data());
  state.avail_out = out_count;
  // The header is read on its own until it is whole (wrapper_flag), then the deflate data is
  // inflated as it stands, without the CRC that ISA-L would compute on this thread.
  int result = ISAL_DECOMP_OK;
  if (state.wrapper_flag == 0) {
    result = isal_read_gzip_header(&state, &decoder.header);
    if (result == ISAL_END_INPUT) result = ISAL_DECOMP_OK;
  }
  if (result == ISAL_DECOMP_OK && state.wrapper_flag != 0) {
    state.crc_flag = ISAL_DEFLATE;
    result = isal_inflate(&state);
  }
  // On an error ISA-L may leave avail_in past the count it was given (below 0, wrapped): nothing
  // it says of the input counts then, and the data is corrupt.
  if (result != ISAL_DECOMP_OK) return InflateStep::corrupt;
  // Bytes handed back from an earlier call would put next_in before in; ISA-L keeps what it
  // loaded in its bit buffer instead, so none are.
  assert(state.avail_in <= in_count);
  const std::size_t taken = in_count - std::min(state.avail_in, in_count);
  decoder.member_taken += taken;
  in = in.subspan(taken);
  const std::span<const char> made(out.data(), out_count - state.avail_out);
  out = out.subspan(made.size());
  decoder.produced += made.size();
  const bool data_ended = state.block_state == ISAL_BLOCK_FINISH;
  if (data_ended) {
    decoder.log.data_ends.push_back(decoder.produced);
    take_trailer_from_bits(decoder);
  }
  if (!check_here(decoder, made)) return InflateStep::corrupt;
  return data_ended ? read_trailer(decoder, in) : InflateStep::going;
}
#endif

// Readies the decoder's inflater for a member that starts with the next byte.
void start_member(tagGzipDecoder& decoder) {
#if LODE_HAVE_ISAL
  if (decoder.inflater == GzipInflater::isal) {
    isal_inflate_init(decoder.isal.get());
    decoder.isal->crc_flag = ISAL_GZIP;
    isal_gzip_header_init(&decoder.header);
    decoder.member_taken = 0;
    decoder.trailer_got = 0;
  }
#endif
  decoder.in_member = true;
  decoder.member_in = 0;
}

// Compares the bytes of in that fall among the member's first bytes with kMemberStart; false at
// the first that differs.
bool member_start_matches(const tagGzipDecoder& decoder, std::span<const char> in) {
  for (std::size_t at = decoder.member_in;
       at < kMemberStart.size() && at - decoder.member_in < in.size(); ++at) {
    if (static_cast<unsigned char>(in[at - decoder.member_in]) != kMemberStart[at]) return false;
  }
  return true;
}

InflateStep inflate_some(tagGzipDecoder& decoder, std::span<const char>& in, std::span<char>& out) {
#if LODE_HAVE_ISAL
  if (decoder.inflater == GzipInflater::isal) return inflate_isal(decoder, in, out);
#endif
  return inflate_zlib(decoder, in, out);
}

}  // namespace

bool gzip_inflater_available(GzipInflater inflater) {
  return inflater == GzipInflater::zlib || LODE_HAVE_ISAL;
}

GzipInflater gzip_default_inflater() {
  return LODE_HAVE_ISAL ? GzipInflater::isal : GzipInflater::zlib;
}

bool gzip_decoder_defer_check([[maybe_unused]] tagGzipDecoder& decoder) {
#if LODE_HAVE_ISAL
  if (decoder.inflater == GzipInflater::isal) {
    decoder.defer_check = true;
    return true;
  }
#endif
  return false;
}

void gzip_decoder_stop_at_member_end(tagGzipDecoder& decoder) { decoder.one_member = true; }

tagGzipMemberLog& gzip_member_log(tagGzipDecoder& decoder) { return decoder.log; }

void tagGzipDecoderFree::operator()(tagGzipDecoder* decoder) const {
  if (decoder->inflater == GzipInflater::zlib) inflateEnd(&decoder->stream);
  delete decoder;
}

std::unique_ptr<tagGzipDecoder, tagGzipDecoderFree> gzip_decoder_create(GzipInflater inflater) {
  assert(gzip_inflater_available(inflater));
  std::unique_ptr<tagGzipDecoder, tagGzipDecoderFree> decoder(new tagGzipDecoder);
  decoder->inflater = inflater;
#if LODE_HAVE_ISAL
  if (inflater == GzipInflater::isal) {
    decoder->isal = std::make_unique<inflate_state>();
    return decoder;
  }
#endif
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
  const std::size_t out_size = out.size();
  const DecodeStep step = [&] {
    for (;;) {
      if (out.empty()) return DecodeStep::more;
      if (!decoder.in_member) {
        // Zero bytes after the last member are padding (a tape block's rest), as zcat reads
        // them. A member starts with 0x1f, so a zero byte can only start the padding.
        if (decoder.in_padding || (!in.empty() && in.front() == '\0')) {
          decoder.in_padding = true;
          const auto zeros = std::find_if(in.begin(), in.end(), [](char c) { return c != '\0'; });
          if (zeros != in.end()) return DecodeStep::corrupt;
          in = in.subspan(in.size());
          return input_at_end ? DecodeStep::finished : DecodeStep::more;
        }
        if (in.empty()) return input_at_end ? DecodeStep::finished : DecodeStep::more;
        start_member(decoder);
      }
      if (!member_start_matches(decoder, in)) return DecodeStep::corrupt;
      const std::size_t in_before = in.size();
      const std::size_t out_before = out.size();
      const InflateStep inflated = inflate_some(decoder, in, out);
      decoder.member_in += in_before - in.size();
      switch (inflated) {
        case InflateStep::member_end:
          decoder.in_member = false;
          if (decoder.one_member) return DecodeStep::finished;
          continue;
        case InflateStep::going:
          break;
        case InflateStep::corrupt:
          return DecodeStep::corrupt;
        case InflateStep::no_memory:
          return DecodeStep::no_memory;
      }
      // A call that moved nothing, with room left in out, has written all it can from the input
      // it was given. One that moved something is called again: an inflater may hold output of
      // earlier input in a window of its own. None stalls on input it was given.
      if (in.size() == in_before && out.size() == out_before) {
        if (!in.empty()) return DecodeStep::corrupt;
        return input_at_end ? DecodeStep::truncated : DecodeStep::more;
      }
    }
  }();
  produced = out_size - out.size();
  return step;
}

}  // namespace ARL
