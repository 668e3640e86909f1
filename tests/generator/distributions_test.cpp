#include "generator/distributions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "generator/engine.h"

namespace {

constexpr std::uint64_t kTwo32 = std::uint64_t{1} << 32;

// Each case draws many values from both the replica and the standard distribution, each on its
// own copy of one engine, so a value that differs or an output taken too many or too few shows.
TEST(GenUniformIndex, DrawsWhatStdUniformIntDistributionDraws) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> counts;
    int draws;
  };
  std::vector<std::uint64_t> small;
  for (std::uint64_t count = 1; count <= 1000; ++count) small.push_back(count);
  const Case cases[] = {
      {"counts 1 to 1000", small, 5'000},
      {"list sizes", {10, 12, 15, 300, 1'000'000, 16'777'216}, 1'000'000},
      // Counts just above a power of two reject almost half the outputs.
      {"many rejections", {(kTwo32 >> 1) + 1, (kTwo32 >> 2) * 3, kTwo32 - 1, kTwo32 - 2}, 250'000},
      {"the whole engine range", {kTwo32}, 100'000},
      {"upscaled",
       {kTwo32 + 1, kTwo32 * 3 + 7, std::uint64_t{1} << 40, ~std::uint64_t{0},
        (std::uint64_t{1} << 63) + 1},
       100'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::uint64_t count : c.counts) {
      const auto seed = static_cast<std::uint32_t>(count * 2654435761u);
      std::mt19937 model(seed);
      tagGenEngine engine = gen_make_engine(seed);
      std::uniform_int_distribution<std::uint64_t> distribution(0, count - 1);
      for (int i = 0; i < c.draws; ++i) {
        const std::uint64_t expected = distribution(model);
        const std::uint64_t got = gen_uniform_index(engine, count);
        if (got != expected) {
          FAIL() << "count " << count << ", draw " << i << ": " << got << " instead of "
                 << expected;
        }
      }
      EXPECT_EQ(engine(), model()) << "count " << count;
    }
  }
}

TEST(GenUniformReal, DrawsWhatStdUniformRealDistributionDraws) {
  struct Case {
    const char* name;
    double lower;
    double upper;
  };
  const Case cases[] = {
      {"unit interval", 0.0, 1.0}, {"a weight range", 0.3125, 0.65625},
      {"narrow", 0.999999, 1.0},   {"tiny", 0.0, 1e-300},
      {"wide", -1e300, 1e300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 model(77);
    tagGenEngine engine = gen_make_engine(77);
    std::uniform_real_distribution<double> distribution(c.lower, c.upper);
    for (int i = 0; i < 2'000'000; ++i) {
      const double expected = distribution(model);
      const double got = gen_uniform_real(engine, c.lower, c.upper);
      if (got != expected) FAIL() << "draw " << i << ": " << got << " instead of " << expected;
    }
    EXPECT_EQ(engine(), model());
  }
}

// The canonical value rounds to 1 for the largest outputs, which the distribution maps to the
// largest double below 1.
TEST(GenUniformReal, OutputsThatRoundToOneGiveTheLargestDoubleBelowIt) {
  tagGenEngine engine = gen_make_engine(0);
  engine.block[0] = 0xffffffffu;
  engine.block[1] = 0xffffffffu;
  engine.next = 0;
  EXPECT_EQ(gen_uniform_real(engine, 0.0, 1.0), 0x1.fffffffffffffp-1);
}

}  // namespace
