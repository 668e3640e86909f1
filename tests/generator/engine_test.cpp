#include "generator/engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

TEST(GenEngine, GivesTheOutputsOfStdMt19937) {
  for (const std::uint32_t seed : {0u, 1u, 5489u, 4294967295u}) {
    SCOPED_TRACE(seed);
    std::mt19937 model(seed);
    tagGenEngine engine = gen_make_engine(seed);
    // Ten million outputs for the first seed, a few blocks for the others.
    const int outputs = seed == 0 ? 10'000'000 : 5000;
    for (int i = 0; i < outputs; ++i) {
      const auto expected = static_cast<std::uint32_t>(model());
      const std::uint32_t got = engine();
      if (got != expected) {
        FAIL() << "output " << i << ": " << got << " instead of " << expected;
      }
    }
  }
}

}  // namespace
