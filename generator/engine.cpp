#include "generator/engine.h"

#include <chrono>

namespace {

constexpr std::size_t kShift = 397;
constexpr std::uint32_t kMatrix = 0x9908b0dfu;
constexpr std::uint32_t kUpper = 0x80000000u;
constexpr std::uint32_t kLower = 0x7fffffffu;

// The twist of MT19937 for the word pair (x, y) with the word m places on: written without a
// branch on the low bit so that the loops below vectorise.
inline std::uint32_t twist(std::uint32_t x, std::uint32_t y, std::uint32_t m) {
  const std::uint32_t mixed = (x & kUpper) | (y & kLower);
  return m ^ (mixed >> 1) ^ ((0u - (mixed & 1u)) & kMatrix);
}

inline std::uint32_t temper(std::uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace

tagGenEngine gen_engine = gen_make_engine(gen_clock_seed());

tagGenEngine gen_make_engine(std::uint32_t seed) {
  tagGenEngine engine{};
  engine.state[0] = seed;
  for (std::size_t i = 1; i < tagGenEngine::kStateSize; ++i) {
    const std::uint32_t previous = engine.state[i - 1];
    engine.state[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<std::uint32_t>(i);
  }
  engine.next = tagGenEngine::kStateSize;
  return engine;
}

namespace {

// The same code for the baseline x86-64 and for AVX2, chosen when the program starts: the wider
// vectors make a block in about half the time.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void make_block(tagGenEngine& engine) {
  constexpr std::size_t n = tagGenEngine::kStateSize;
  std::uint32_t* x = engine.state;
  // The three ranges of the recurrence: the first reads words not yet replaced, the second reads
  // words replaced 227 places earlier, which no vector of this loop spans, and the last wraps.
  for (std::size_t i = 0; i < n - kShift; ++i) x[i] = twist(x[i], x[i + 1], x[i + kShift]);
  for (std::size_t i = n - kShift; i < n - 1; ++i) {
    x[i] = twist(x[i], x[i + 1], x[i + kShift - n]);
  }
  x[n - 1] = twist(x[n - 1], x[0], x[kShift - 1]);
  for (std::size_t i = 0; i < n; ++i) engine.block[i] = temper(x[i]);
}

}  // namespace

void gen_refill_engine(tagGenEngine& engine) {
  if (engine.feed != nullptr) {
    engine.feed->take(*engine.feed, engine.block);
  } else {
    make_block(engine);
  }
  engine.next = 0;
}

std::uint32_t gen_clock_seed() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
}
