#include "common/watched_job.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

tagStatus run_watched(const std::function<tagStatus()>& job, std::chrono::milliseconds period,
                      const std::function<void()>& watch) {
  tagStatus status;
  std::exception_ptr thrown;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread worker([&] {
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
    if (watch_thrown) continue;
    try {
      watch();
    } catch (...) {
      watch_thrown = std::current_exception();
    }
  }
  worker.join();
  if (thrown) std::rethrow_exception(thrown);
  if (watch_thrown) std::rethrow_exception(watch_thrown);
  return status;
}
