#ifndef LODE_MINER_INPUT_GZIP_DECODER_H_
#define LODE_MINER_INPUT_GZIP_DECODER_H_

#include <cstddef>
#include <memory>
#include <span>

#include "miner/input/decode_step.h"
#include "miner/input/gzip_check.h"

namespace ARL {

// The library that inflates the deflate data of a gzip member: zlib, or Intel's ISA-L, which
// inflates two to three times as fast on x86. Both read the same members, padding and garbage
// the same way and fail with the same steps.
enum class GzipInflater { zlib, isal };

// Whether this build can inflate with inflater (zlib always; ISA-L when it was found).
bool gzip_inflater_available(GzipInflater inflater);

// The inflater gzip_decoder_create uses unless told: ISA-L where the build has it, else zlib.
GzipInflater gzip_default_inflater();

// The inflater's state between blocks, for gzip data of one or more members (as gzip -c a b
// writes them) read in pieces.
struct tagGzipDecoder;

struct tagGzipDecoderFree {
  void operator()(tagGzipDecoder* decoder) const;
};

// Returns a decoder at the start of the data, or null when memory ran out.
// REQUIRES: gzip_inflater_available(inflater).
std::unique_ptr<tagGzipDecoder, tagGzipDecoderFree> gzip_decoder_create(
    GzipInflater inflater = gzip_default_inflater());

// Makes decoder leave the comparison of each member's data with its trailer (CRC-32 and length)
// to its caller, who takes the members' ends and trailers from gzip_member_log after each call
// and checks the output with them (gzip_check.h), on another thread if it likes. Returns false,
// and changes nothing, for zlib, which always checks the trailers itself.
// REQUIRES: nothing has been decoded yet.
bool gzip_decoder_defer_check(tagGzipDecoder& decoder);

// Makes decoder read one member and no more: gzip_decode says finished once the member's trailer
// is read (or checked), with the bytes after it left in its input, for the caller to decode
// anew; zero bytes of padding read as they would after the last member.
// REQUIRES: nothing has been decoded yet.
void gzip_decoder_stop_at_member_end(tagGzipDecoder& decoder);

// What decoder learnt of its members since this log was last emptied; only filled while the
// check is deferred.
tagGzipMemberLog& gzip_member_log(tagGzipDecoder& decoder);

// Decodes from the front of in into the front of out: in loses the bytes taken, produced is the
// number of bytes written to out. input_at_end says that no bytes follow in. Members follow each
// other; zero bytes after the last member are padding and skipped; anything else after a member
// that does not start another one (with 1f 8b 08, the magic and the method), or any non-zero byte
// after the padding, is corrupt, while a member's start cut short is truncated. So is a member
// whose data does not match its trailer, unless the check is deferred.
// REQUIRES: out is not empty.
DecodeStep gzip_decode(tagGzipDecoder& decoder, std::span<const char>& in, std::span<char> out,
                       bool input_at_end, std::size_t& produced);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_GZIP_DECODER_H_
