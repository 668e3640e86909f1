// A watched job: the watch runs on the calling thread until the job ends, may stop it, and the
// job's status or exception, or the watch's, reaches the caller only once the job has ended.

#include "common/watched_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kPeriod{1};

TEST(RunWatched, WatchesOnTheCallingThreadUntilTheJobEnds) {
  std::atomic<int> watched{0};
  bool watched_elsewhere = false;
  const std::thread::id caller = std::this_thread::get_id();
  const tagStatus status = run_watched(
      [&] {
        // The job ends only after the third watch.
        for (int seen = watched.load(); seen < 3; seen = watched.load()) watched.wait(seen);
        return status_error(StatusKind::usage, "the job's own");
      },
      kPeriod,
      [&] {
        watched_elsewhere = watched_elsewhere || std::this_thread::get_id() != caller;
        ++watched;
        watched.notify_all();
      });
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.message, "the job's own");
  EXPECT_GE(watched.load(), 3);
  EXPECT_FALSE(watched_elsewhere);
}

TEST(RunWatched, TheWatchMayStopTheJob) {
  std::atomic<bool> stop{false};
  const tagStatus status = run_watched(
      [&] {
        stop.wait(false);
        return status_error(StatusKind::stopped, "stopped");
      },
      kPeriod,
      [&] {
        stop = true;
        stop.notify_all();
      });
  EXPECT_EQ(status.kind, StatusKind::stopped);
}

TEST(RunWatched, RethrowsWhatTheJobThrew) {
  EXPECT_THROW(static_cast<void>(run_watched([]() -> tagStatus { throw std::runtime_error("job"); },
                                             kPeriod, [] {})),
               std::runtime_error);
}

TEST(RunWatched, RethrowsWhatTheWatchThrewOnceTheJobHasEnded) {
  std::atomic<bool> release{false};
  std::atomic<bool> job_ended{false};
  std::atomic<int> watches{0};
  try {
    static_cast<void>(run_watched(
        [&] {
          release.wait(false);
          job_ended = true;
          return status_ok();
        },
        kPeriod,
        [&] {
          ++watches;
          release = true;
          release.notify_all();
          throw std::logic_error("watch");
        }));
    ADD_FAILURE() << "nothing was thrown";
  } catch (const std::logic_error&) {
    EXPECT_TRUE(job_ended.load());
  }
  // Once it has thrown, the watch is not called again.
  EXPECT_EQ(watches.load(), 1);
}

}  // namespace
