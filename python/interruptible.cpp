/*
 * Runs a job on a worker thread while the calling thread, which holds the GIL, wakes at intervals
 * to let Python handle signals; the result, or an exception, is passed on after the worker has
 * ended.
 */
#include "python/interruptible.h"

#include <pybind11/pybind11.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace py = pybind11;

tagStatus run_interruptible(const std::function<tagStatus()>& job, std::atomic<bool>& stop) {
  tagStatus status;
  std::exception_ptr thrown;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread worker([&] {
    try {
      status = job();
    } catch (...) {
      // An exception leaving the thread's function would end the process.
      thrown = std::current_exception();
    }
    const std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
  });
  std::optional<py::error_already_set> interrupt;
  for (;;) {
    bool finished = false;
    {
      const py::gil_scoped_release release;
      std::unique_lock lock(mutex);
      finished = ended.wait_for(lock, kSignalCheckPeriod, [&] { return done; });
    }
    if (finished) break;
    // After the first interrupt, signals are no longer looked at; the loop just waits for the job
    // to end.
    if (!interrupt && PyErr_CheckSignals() != 0) {
      interrupt.emplace();
      stop.store(true, std::memory_order_relaxed);
    }
  }
  worker.join();
  // An interrupt takes precedence over the job's own exception or status.
  if (interrupt) throw std::move(*interrupt);
  if (thrown) std::rethrow_exception(thrown);
  return status;
}
