// The ordered pipeline: every piece taken is put once, in the order of the takes, a slot holds
// one piece at a time, and an exception from any stage stops the takes and reaches the caller.

#include "common/ordered_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Work of a length that varies with the piece, so that later pieces often finish first.
std::uint64_t churn(std::size_t piece) {
  std::uint64_t x = piece + 1;
  for (std::size_t k = 0; k < (piece % 7) * 20000; ++k) x = x * 6364136223846793005ull + 1;
  return x;
}

TEST(OrderedPipeline, PutsEveryPieceOnceInTheOrderOfTheTakes) {
  constexpr std::size_t kPieces = 500;
  for (const std::size_t team : {1u, 2u, 8u}) {
    for (const std::size_t slots : {1u, 3u, 16u}) {
      SCOPED_TRACE(std::to_string(team) + " threads, " + std::to_string(slots) + " slots");
      std::vector<std::size_t> piece_in(slots);
      std::vector<std::uint64_t> worked(slots);
      std::vector<std::atomic<bool>> busy(slots);
      std::size_t next = 0;
      std::vector<std::size_t> put;
      std::atomic<int> shared_slot{0};
      const std::size_t members =
          run_in_order(team, slots,
                       {.take =
                            [&](std::size_t slot) {
                              if (next == kPieces) return false;
                              if (busy[slot].exchange(true)) ++shared_slot;
                              piece_in[slot] = next++;
                              return true;
                            },
                        .work = [&](std::size_t slot) { worked[slot] = churn(piece_in[slot]); },
                        .put =
                            [&](std::size_t slot) {
                              EXPECT_EQ(worked[slot], churn(piece_in[slot]));
                              put.push_back(piece_in[slot]);
                              busy[slot] = false;
                            }});
      EXPECT_GE(members, 1u);
      EXPECT_LE(members, team);
      EXPECT_EQ(shared_slot.load(), 0);
      ASSERT_EQ(put.size(), kPieces);
      for (std::size_t k = 0; k < kPieces; ++k) EXPECT_EQ(put[k], k);
    }
  }
}

enum class Stage { take, work, put };

// An exception from any stage reaches the caller; every piece taken before the failed one is
// still put, in order, and none after it.
TEST(OrderedPipeline, AnExceptionStopsTheTakesAndReachesTheCaller) {
  constexpr std::size_t kFailed = 20;
  struct tagFailing {
    Stage stage;
    const char* name;
  };
  const tagFailing stages[] = {{Stage::take, "take"}, {Stage::work, "work"}, {Stage::put, "put"}};
  for (const tagFailing& f : stages) {
    const Stage failing = f.stage;
    for (const std::size_t team : {1u, 4u}) {
      SCOPED_TRACE(std::string(f.name) + " fails, " + std::to_string(team) + " threads");
      constexpr std::size_t kSlots = 4;
      std::vector<std::size_t> piece_in(kSlots);
      std::size_t next = 0;
      std::size_t takes = 0;
      std::vector<std::size_t> put;
      const auto fail_at = [&](Stage stage, std::size_t piece) {
        if (stage == failing && piece == kFailed) throw std::runtime_error("piece 20");
      };
      EXPECT_THROW(
          run_in_order(team, kSlots,
                       {.take =
                            [&](std::size_t slot) {
                              ++takes;
                              fail_at(Stage::take, next);
                              piece_in[slot] = next++;
                              return true;
                            },
                        .work = [&](std::size_t slot) { fail_at(Stage::work, piece_in[slot]); },
                        .put =
                            [&](std::size_t slot) {
                              fail_at(Stage::put, piece_in[slot]);
                              put.push_back(piece_in[slot]);
                            }}),
          std::runtime_error);
      // No piece after the failed one is put, and the takes stopped within the slots in flight.
      EXPECT_LE(put.size(), kFailed);
      for (std::size_t k = 0; k < put.size(); ++k) EXPECT_EQ(put[k], k);
      EXPECT_LE(next, kFailed + 1 + kSlots * team);
      // The pieces before the failed one all went through.
      EXPECT_EQ(put.size(), kFailed);
      // A failed take is the last one.
      if (failing == Stage::take) {
        EXPECT_EQ(takes, kFailed + 1);
      }
    }
  }
}

}  // namespace
