#ifndef LODE_GENERATOR_ENGINE_H_
#define LODE_GENERATOR_ENGINE_H_

#include <cstddef>
#include <cstdint>

// Where a fed engine takes its blocks from (engine_feed.h has the feed that makes them on a thread
// of its own): take copies the next block of outputs, tagGenEngine::kStateSize words, into block.
struct tagBlockSource {
  void (*take)(tagBlockSource& source, std::uint32_t* block) = nullptr;
};

// The 32-bit Mersenne Twister MT19937 (624 words of state, the published parameters and
// tempering). Its output sequence is fixed by the C++ standard, so this engine gives exactly the
// outputs of std::mt19937 seeded alike. It makes its outputs 624 at a time into a block, so a draw
// is a load from the block; the loops that make a block are written for the compiler to vectorise.
// It meets the standard's uniform random bit generator requirements, so the standard
// distributions accept it too.
struct tagGenEngine {
  static constexpr std::size_t kStateSize = 624;
  using result_type = std::uint32_t;

  std::uint32_t state[kStateSize];
  // The tempered outputs of the current block; next is the position of the next output to hand
  // out, kStateSize when the block is used up.
  std::uint32_t block[kStateSize];
  std::size_t next = kStateSize;
  // When set, the blocks come ready-made from this source, and state is not kept up to date.
  tagBlockSource* feed = nullptr;

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xffffffffu; }
  result_type operator()();
};

// The program-wide random engine: every draw of the generation comes from it, so one seed and one
// pair of lists always give one dataset. It is seeded from the clock before main runs; main
// reseeds it with gen_make_engine when a seed is given, and tests do the same.
extern tagGenEngine gen_engine;

// Returns an engine in the state that the standard single-value seeding (multiplier 1812433253)
// gives for seed: its outputs are those of std::mt19937(seed).
tagGenEngine gen_make_engine(std::uint32_t seed);

// Advances engine by one block: makes the next 624 outputs into engine.block, or takes them
// from its feed, and sets engine.next to 0.
void gen_refill_engine(tagGenEngine& engine);

// Returns the low 32 bits of the calendar time in whole seconds since 1970-01-01 00:00 UTC.
std::uint32_t gen_clock_seed();

// A reader of an engine's outputs for a hot loop: it keeps the position in the block in a local
// variable, which the compiler holds in a register where the engine's own field would be stored
// and loaded again around every store the loop makes. Between gen_open_cursor and
// gen_close_cursor the engine is read through the cursor alone.
struct tagEngineCursor {
  using result_type = std::uint32_t;

  tagGenEngine* engine;
  std::size_t next;

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xffffffffu; }
  result_type operator()();
};

inline tagEngineCursor gen_open_cursor(tagGenEngine& engine) { return {&engine, engine.next}; }

// Puts the cursor's position back into its engine.
inline void gen_close_cursor(const tagEngineCursor& cursor) { cursor.engine->next = cursor.next; }

inline tagEngineCursor::result_type tagEngineCursor::operator()() {
  if (next == tagGenEngine::kStateSize) [[unlikely]] {
    gen_refill_engine(*engine);
    next = 0;
  }
  return engine->block[next++];
}

inline tagGenEngine::result_type tagGenEngine::operator()() {
  if (next == kStateSize) [[unlikely]] {
    gen_refill_engine(*this);
  }
  return block[next++];
}

#endif  // LODE_GENERATOR_ENGINE_H_
