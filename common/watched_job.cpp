/*
 * Runs the job on a worker while the caller alternates between a timed wait and watch. The mutex
 * guards done; status and thrown need no lock, as the caller reads them only after the join.
 */
#include "common/watched_job.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "common/signal_mask.h"

tagStatus run_watched(const std::function<tagStatus()>& job, std::chrono::milliseconds period,
                      const std::function<void()>& watch) {
  tagStatus status;
  std::exception_ptr thrown;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  // The job's threads leave the process's signals to the calling thread, which watches for them.
  std::thread worker = start_thread_without_process_signals([&] {
    try {
      status = job();
    } catch (...) {
      thrown = std::current_exception();
    }
    const std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
  });
  std::exception_ptr watch_thrown;
  for (;;) {
    {
      std::unique_lock lock(mutex);
      if (ended.wait_for(lock, period, [&] { return done; })) break;
    }
    // A watch that threw is not called again, but the loop must go on, since the worker still uses
    // this function's locals.
    if (watch_thrown) continue;
    try {
      watch();
    } catch (...) {
      watch_thrown = std::current_exception();
    }
  }
  worker.join();
  // If both threw, the job's exception wins.
  if (thrown) std::rethrow_exception(thrown);
  if (watch_thrown) std::rethrow_exception(watch_thrown);
  return status;
}
