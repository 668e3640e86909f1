/*
 * Works out how long each rank waits and runs a step under that limit. The step stays on the
 * calling thread while a watcher thread sleeps until the step is done or the deadline passes.
 */
#include "miner/mpi/step_deadline.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace ARL {

double mpi_step_deadline(double timeout) {
  return timeout > 0 ? std::max(timeout, kLeastMpiStepSeconds) : 0.0;
}

// Rank 1 waits 1.05 seconds more, rank 20 waits 2, and from rank 40 on it stays at 3.
double mpi_rank_grace(int rank) { return rank == 0 ? 0.0 : 1.0 + 0.05 * std::min(rank, 40); }

double mpi_rank_deadline(double seconds, int rank) {
  return seconds > 0 ? seconds + mpi_rank_grace(rank) : 0.0;
}

std::string mpi_seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

void mpi_run_with_deadline(double seconds, const std::function<void()>& step,
                           const std::function<void()>& on_late) {
  if (seconds <= 0) {
    step();
    return;
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  std::thread watcher([&] {
    std::unique_lock lock(mutex);
    if (changed.wait_until(lock, deadline, [&] { return done; })) return;
    // Released first, so that a step returning while on_late runs can still set done.
    lock.unlock();
    on_late();
  });
  step();
  {
    const std::lock_guard lock(mutex);
    done = true;
  }
  changed.notify_one();
  watcher.join();
}

}  // namespace ARL
