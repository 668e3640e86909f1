/*
 * Draws indexes from ranges above 2^32 with one template for both engine types, joining a drawn
 * high part to one output.
 */
#include "generator/distributions.h"

#include <cassert>

namespace {

template <typename Engine>
std::uint64_t uniform_wide_index(Engine& engine, std::uint64_t count) {
  assert(count > (std::uint64_t{1} << 32));
  constexpr std::uint64_t kOutputs = std::uint64_t{1} << 32;
  const std::uint64_t top = count - 1;
  std::uint64_t value = 0;
  std::uint64_t high = 0;
  // For count = 2^32 + 1, high is 0 or 2^32; with 2^32, only an output of 0 is kept.
  do {
    high = kOutputs * gen_uniform_index(engine, top / kOutputs + 1);
    value = high + engine();
  } while (value > top || value < high);
  return value;
}

}  // namespace

std::uint64_t gen_uniform_wide_index(tagGenEngine& engine, std::uint64_t count) {
  return uniform_wide_index(engine, count);
}

std::uint64_t gen_uniform_wide_index(tagEngineCursor& engine, std::uint64_t count) {
  return uniform_wide_index(engine, count);
}
