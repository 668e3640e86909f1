/*
 * Turns a decoder's outcome into the status its reader returns, with one codec word shared by the
 * failure texts.
 */
#include "miner/input/dataset_codec.h"

namespace ARL {

const char* dataset_codec_name(DatasetCodec codec) {
  switch (codec) {
    case DatasetCodec::gzip:
      return "gzip";
    case DatasetCodec::zstd:
      return "zstd";
    case DatasetCodec::xz:
      return "xz";
    case DatasetCodec::bzip2:
      return "bzip2";
    // Leaves the switch for the return below, which also catches a value outside the enumerators.
    case DatasetCodec::plain:
      break;
  }
  return "plain";
}

tagStatus decode_step_status(DecodeStep step, const std::string& name, DatasetCodec codec) {
  const std::string word = dataset_codec_name(codec);
  switch (step) {
    case DecodeStep::more:
    // Finished data is no failure: read_compressed returns this ok with a short count.
    case DecodeStep::finished:
      break;
    case DecodeStep::corrupt:
      return status_io_error(StatusKind::corrupt, "read", name, "corrupt " + word + " data");
    // Truncation shares the corrupt kind, so only the text tells them apart.
    case DecodeStep::truncated:
      return status_io_error(StatusKind::corrupt, "read", name,
                             "unexpected end of " + word + " data");
    case DecodeStep::no_memory:
      return status_io_error(StatusKind::memory, "read", name, kOutOfMemory);
  }
  return status_ok();
}

}  // namespace ARL
