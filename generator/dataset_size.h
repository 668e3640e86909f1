#ifndef LODE_GENERATOR_DATASET_SIZE_H_
#define LODE_GENERATOR_DATASET_SIZE_H_

#include <cstdint>

// The largest dataset size that is generated; larger sizes, which is what negative answers wrap
// to, make no transaction.
constexpr std::uint64_t kMaxDatasetSize = std::uint64_t{1} << 63;

#endif  // LODE_GENERATOR_DATASET_SIZE_H_
