// Thread teams: each member runs once under a number of its own, the calling thread as member 0;
// an exception reaches the caller only once every member has ended; a team is fitted to its
// work; the probe never finds more threads than asked for.

#include "common/thread_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(RunTeam, RunsEachMemberOnceWithTheCallerAsMemberZero) {
  for (const std::size_t wanted : {1u, 3u, 8u}) {
    SCOPED_TRACE(wanted);
    std::vector<std::atomic<int>> runs(wanted);
    std::thread::id zero;
    const std::size_t members = run_team(wanted, [&](std::size_t member) {
      ++runs.at(member);
      if (member == 0) zero = std::this_thread::get_id();
    });
    EXPECT_GE(members, 1u);
    EXPECT_LE(members, wanted);
    for (std::size_t m = 0; m < wanted; ++m) EXPECT_EQ(runs[m].load(), m < members ? 1 : 0) << m;
    EXPECT_EQ(zero, std::this_thread::get_id());
  }
}

TEST(RunTeam, RethrowsAMembersExceptionOnceEveryMemberHasEnded) {
  constexpr std::size_t kWanted = 6;
  std::vector<std::atomic<bool>> started(kWanted);
  std::vector<std::atomic<bool>> ended(kWanted);
  // The odd members throw; every member that started has ended when the exception arrives.
  EXPECT_THROW(run_team(kWanted,
                        [&](std::size_t member) {
                          started[member] = true;
                          if (member % 2 == 1) {
                            ended[member] = true;
                            throw std::runtime_error("member " + std::to_string(member));
                          }
                          ended[member] = true;
                        }),
               std::runtime_error);
  EXPECT_TRUE(started[0]);
  for (std::size_t m = 0; m < kWanted; ++m) EXPECT_EQ(ended[m].load(), started[m].load()) << m;
}

TEST(FitTeamToWork, GivesOneThreadPerPiecesPerThreadWithinWanted) {
  struct tagCase {
    std::size_t wanted, work, pieces_per_thread, team;
  };
  const tagCase cases[] = {
      {8, 1000, 128, 7},   // the work keeps 7 busy
      {4, 10000, 128, 4},  // the work keeps more busy than wanted
      {8, 127, 128, 1},    // less work than one thread's share still gets a thread
      {8, 0, 128, 1},      // so does none
      {16, 16, 1, 16},     // exactly as many pieces as threads
      {1, 1000, 1, 1},     // one wanted is one
  };
  for (const tagCase& c : cases) {
    EXPECT_EQ(fit_team_to_work(c.wanted, c.work, c.pieces_per_thread), c.team)
        << c.wanted << " wanted, " << c.work << " pieces, " << c.pieces_per_thread << " each";
  }
}

TEST(ProbeAvailableThreads, FindsAtLeastTheCallerAndNoMoreThanWanted) {
  EXPECT_EQ(probe_available_threads(1), 1u);
  for (const std::size_t wanted : {2u, 8u}) {
    const std::size_t available = probe_available_threads(wanted);
    EXPECT_GE(available, 1u) << wanted;
    EXPECT_LE(available, wanted) << wanted;
  }
}

}  // namespace
