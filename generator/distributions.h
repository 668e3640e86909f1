#ifndef LODE_GENERATOR_DISTRIBUTIONS_H_
#define LODE_GENERATOR_DISTRIBUTIONS_H_

#include <cstdint>
#include <type_traits>

#include "generator/engine.h"

// The two draws of the generation, made exactly as GCC's libstdc++ (GCC 12) makes them from a
// 32-bit engine, output for output, so a seed gives the dataset that the standard distributions
// give. Both are inline: they run a hundred times per transaction.

// Returns what std::uniform_int_distribution<std::uint64_t>(0, count - 1)(engine) returns, with
// the same engine outputs taken. libstdc++'s algorithm for a 32-bit engine: a range of fewer
// than 2^32 values uses Lemire's nearly divisionless method ("Fast Random Integer Generation in
// an Interval", ACM TOMACS 29(1), 2019): the output times count, whose high word is the value
// unless its low word falls below 2^32 mod count, when the output is drawn again; exactly 2^32
// values take one output as it is; more values take an upscaled draw (gen_uniform_wide_index).
// Engine is tagGenEngine or tagEngineCursor.
// REQUIRES: count >= 1.
template <typename Engine>
std::uint64_t gen_uniform_index(Engine& engine, std::uint64_t count);

// The upscaling path of gen_uniform_index for count > 2^32, kept out of line: a draw of the high
// part below ceil(count / 2^32), times 2^32, plus one output, drawn again while the sum passes
// count - 1 or wraps.
// REQUIRES: count > 2^32.
std::uint64_t gen_uniform_wide_index(tagGenEngine& engine, std::uint64_t count);
std::uint64_t gen_uniform_wide_index(tagEngineCursor& engine, std::uint64_t count);

// Returns what std::uniform_real_distribution<double>(lower, upper)(engine) returns:
// libstdc++'s std::generate_canonical<double, 53> takes two outputs x0 then x1 and forms
// u = (x0 + x1 * 2^32) / 2^64 in double arithmetic (1 - 2^-53 when that rounds to 1), and the
// result is u * (upper - lower) + lower.
template <typename Engine>
double gen_uniform_real(Engine& engine, double lower, double upper);

template <typename Engine>
inline std::uint64_t gen_uniform_index(Engine& engine, std::uint64_t count) {
  constexpr std::uint64_t kOutputs = std::uint64_t{1} << 32;
  if (count < kOutputs) [[likely]] {
    const auto range = static_cast<std::uint32_t>(count);
    std::uint64_t product = std::uint64_t{engine()} * range;
    auto low = static_cast<std::uint32_t>(product);
    if (low < range) [[unlikely]] {
      const std::uint32_t threshold = (0u - range) % range;
      while (low < threshold) {
        product = std::uint64_t{engine()} * range;
        low = static_cast<std::uint32_t>(product);
      }
    }
    return product >> 32;
  }
  if (count == kOutputs) return engine();
  if constexpr (std::is_same_v<Engine, tagEngineCursor>) {
    // The cursor's address stays inside this function, so that the compiler may keep it in
    // registers in the caller's loops.
    tagEngineCursor moved = engine;
    const std::uint64_t value = gen_uniform_wide_index(moved, count);
    engine = moved;
    return value;
  } else {
    return gen_uniform_wide_index(engine, count);
  }
}

template <typename Engine>
inline double gen_uniform_real(Engine& engine, double lower, double upper) {
  constexpr double kOutputs = 4294967296.0;
  double sum = static_cast<double>(engine());
  sum += static_cast<double>(engine()) * kOutputs;
  double u = sum / (kOutputs * kOutputs);
  if (u >= 1.0) [[unlikely]] {
    u = 0x1.fffffffffffffp-1;
  }
  return (u * (upper - lower)) + lower;
}

#endif  // LODE_GENERATOR_DISTRIBUTIONS_H_
