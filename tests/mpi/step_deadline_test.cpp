/*
 * Pins the rules by which an MPI step gets a deadline and what happens when the step overruns it.
 * A timeout is raised to a least value and grows with the rank, while 0 passes through both as no
 * deadline at all. The later tests run real callbacks, counting steps and comparing thread ids, to
 * show that the late callback stays silent for a prompt step and fires from another thread for a
 * stuck one.
 */
#include "miner/mpi/step_deadline.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

TEST(StepDeadline, TheTimeoutAtLeastTheLeastAndNoneForNone) {
  struct Case {
    const char* name;
    double timeout;
    double deadline;
  };
  const Case cases[] = {
      {"no timeout", 0, 0},
      {"a short timeout", 1, ARL::kLeastMpiStepSeconds},
      {"the least", ARL::kLeastMpiStepSeconds, ARL::kLeastMpiStepSeconds},
      {"a long timeout", 60, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ARL::mpi_step_deadline(c.timeout), c.deadline);
  }
}

TEST(StepDeadline, HigherRanksGiveUpLaterAndNoDeadlineStaysNone) {
  EXPECT_EQ(ARL::mpi_rank_deadline(5, 0), 5);
  EXPECT_GT(ARL::mpi_rank_deadline(5, 1), 5);
  EXPECT_GT(ARL::mpi_rank_deadline(5, 2), ARL::mpi_rank_deadline(5, 1));
  EXPECT_EQ(ARL::mpi_rank_deadline(0, 3), 0);
  EXPECT_EQ(ARL::mpi_seconds_text(5), "5");
  EXPECT_EQ(ARL::mpi_seconds_text(2.5), "2.5");
}

TEST(StepDeadline, AStepThatReturnsInTimeIsLeftAlone) {
  int steps = 0;
  bool late = false;
  ARL::mpi_run_with_deadline(
      3600, [&] { ++steps; }, [&] { late = true; });
  ARL::mpi_run_with_deadline(
      0, [&] { ++steps; }, [&] { late = true; });
  EXPECT_EQ(steps, 2);
  EXPECT_FALSE(late);
}

// The step waits for on_late itself, as an MPI call waits for a daemon that never answers, so
// the test needs no clock of its own.
TEST(StepDeadline, AStepPastTheDeadlineCallsOnLateFromAnotherThread) {
  std::promise<std::thread::id> late;
  std::future<std::thread::id> told = late.get_future();
  std::thread::id step_thread;
  ARL::mpi_run_with_deadline(
      0.01,
      [&] {
        step_thread = std::this_thread::get_id();
        // Returns only once the late callback has set the promise, so calling that callback on
        // this thread after the step would hang here.
        told.wait();
      },
      [&] { late.set_value(std::this_thread::get_id()); });
  EXPECT_NE(told.get(), step_thread);
}

}  // namespace
