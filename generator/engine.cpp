#include "generator/engine.h"

#include <chrono>

std::mt19937 gen_engine = gen_make_engine(gen_clock_seed());

std::mt19937 gen_make_engine(std::uint32_t seed) { return std::mt19937(seed); }

std::uint32_t gen_clock_seed() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
}
