#ifndef LODE_MINER_INPUT_DATASET_CODEC_H_
#define LODE_MINER_INPUT_DATASET_CODEC_H_

#include <string>

#include "common/status.h"
#include "miner/input/decode_step.h"

namespace ARL {

// How the bytes of a dataset are stored: as they are, or compressed, as the first bytes say
// (dataset_codec_of). The name never decides.
enum class DatasetCodec { plain, gzip, zstd, xz, bzip2 };

// Returns the codec's name in messages: "gzip", "zstd", "xz", "bzip2" ("plain" for plain).
const char* dataset_codec_name(DatasetCodec codec);

// The reading of the dataset called name after its decoder's last step: ok when the data
// finished (or more is to come), else "cannot read '<name>': corrupt <codec> data", "unexpected
// end of <codec> data" or "out of memory".
tagStatus decode_step_status(DecodeStep step, const std::string& name, DatasetCodec codec);

}  // namespace ARL

#endif  // LODE_MINER_INPUT_DATASET_CODEC_H_
