#ifndef LODE_GENERATOR_DATASET_SIZE_H_
#define LODE_GENERATOR_DATASET_SIZE_H_

#include <cstdint>
#include <string>

// The largest dataset size that is generated. Every front end refuses a larger one (a negative
// answer would wrap to one) before any file is opened.
constexpr std::uint64_t kMaxDatasetSize = std::uint64_t{1} << 63;

// Returns the words that every refusal of a dataset size starts with: "the dataset size must be a
// whole number from 0 to 9223372036854775808".
inline std::string gen_size_range() {
  return "the dataset size must be a whole number from 0 to " + std::to_string(kMaxDatasetSize);
}

#endif  // LODE_GENERATOR_DATASET_SIZE_H_
