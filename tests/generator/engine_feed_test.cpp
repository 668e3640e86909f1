#include "generator/engine_feed.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>

#include "generator/engine.h"

namespace {

// The feed starts in the middle of a block, whose rest comes first, and ten rings of blocks pass
// through it.
TEST(GenEngineFeed, AFedEngineGivesTheOutputsOfStdMt19937) {
  std::mt19937 model(2024);
  tagGenEngine engine = gen_make_engine(2024);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(engine(), model());
  tagEngineFeed feed;
  gen_start_feed(feed, engine);
  const std::size_t outputs = 10 * tagEngineFeed::kBlocks * tagGenEngine::kStateSize;
  std::size_t first_difference = outputs;
  for (std::size_t i = 0; i < outputs && first_difference == outputs; ++i) {
    if (engine() != model()) first_difference = i;
  }
  gen_stop_feed(feed, engine);
  EXPECT_EQ(first_difference, outputs) << "the fed output that differs first";
  EXPECT_EQ(engine.feed, nullptr);
}

}  // namespace
