#ifndef LODE_MINER_INPUT_DECODE_STEP_H_
#define LODE_MINER_INPUT_DECODE_STEP_H_

namespace ARL {

// What one call of a decoder (gzip_decode, zstd_decode, xz_decode, bzip2_decode) did.
enum class DecodeStep {
  // It filled the output or took all the input it was given; call again with more of either.
  more,
  // The compressed data ended cleanly: every input byte was taken and every frame completed.
  finished,
  // The bytes are not data of this format (a bad header, a bad checksum, trailing garbage).
  corrupt,
  // The input ended in the middle of a member or frame.
  truncated,
  // The decoder could not get the memory it needs.
  no_memory,
};

}  // namespace ARL

#endif  // LODE_MINER_INPUT_DECODE_STEP_H_
