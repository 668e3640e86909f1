#include "python/interruptible.h"

#include <pybind11/pybind11.h>

#include <optional>
#include <thread>
#include <utility>

#include "common/signal_mask.h"

namespace py = pybind11;

namespace {

using State = tagPyCaller::State;

// Makes the call asked for (the GIL held), or refuses it once Ctrl-C was seen, and tells the
// job's thread that waits for it.
void answer_call(tagPyCaller& caller) {
  std::exception_ptr thrown;
  bool made = false;
  {
    const std::lock_guard lock(caller.mutex);
    made = !caller.interrupted;
  }
  if (made) {
    try {
      (*caller.call)();
    } catch (...) {
      thrown = std::current_exception();
    }
  }
  {
    const std::lock_guard lock(caller.mutex);
    caller.thrown = thrown;
    caller.state = made ? State::made : State::refused;
  }
  caller.changed.notify_all();
}

}  // namespace

bool call_in_python(tagPyCaller& caller, const std::function<void()>& call) {
  const std::lock_guard turn(caller.turn);
  std::unique_lock lock(caller.mutex);
  if (caller.interrupted) return false;
  caller.call = &call;
  caller.state = State::asked;
  caller.changed.notify_all();
  caller.changed.wait(lock, [&] { return caller.state != State::asked; });
  const bool made = caller.state == State::made;
  caller.state = State::idle;
  caller.call = nullptr;
  if (std::exception_ptr thrown = std::exchange(caller.thrown, nullptr)) {
    std::rethrow_exception(thrown);
  }
  return made;
}

tagStatus run_interruptible(const std::function<tagStatus()>& job, std::atomic<bool>& stop,
                            tagPyCaller& caller) {
  tagStatus status;
  std::exception_ptr thrown;
  // The job's threads leave Ctrl-C to this thread: delivered to one of them, it would set Python's
  // flag but not end a wait of this thread inside the user's code (a lock, a queue's get).
  std::thread worker = start_thread_without_process_signals([&] {
    try {
      status = job();
    } catch (...) {
      thrown = std::current_exception();
    }
    const std::lock_guard lock(caller.mutex);
    caller.job_done = true;
    caller.changed.notify_all();
  });
  std::optional<py::error_already_set> interrupt;
  const auto wants_piece = [&] {
    return !caller.interrupted && caller.ahead.wanted && caller.ahead.wanted();
  };
  for (;;) {
    bool done = false;
    bool asked = false;
    bool fill = false;
    {
      const py::gil_scoped_release release;
      std::unique_lock lock(caller.mutex);
      caller.changed.wait_for(lock, kSignalCheckPeriod, [&] {
        return caller.job_done || caller.state == State::asked || wants_piece();
      });
      done = caller.job_done;
      asked = caller.state == State::asked;
      fill = !asked && wants_piece();
    }
    if (done) break;
    if (asked) answer_call(caller);
    if (fill) {
      caller.ahead.fill();
      caller.changed.notify_all();
    }
    // Also after each call: a stream of calls that never leaves the wait idle for a period must
    // not keep a signal from being handled.
    if (!interrupt && PyErr_CheckSignals() != 0) {
      interrupt.emplace();
      stop.store(true, std::memory_order_relaxed);
      {
        const std::lock_guard lock(caller.mutex);
        caller.interrupted = true;
      }
      // A reader waiting for a piece made ahead stops waiting.
      caller.changed.notify_all();
    }
  }
  worker.join();
  if (interrupt) throw std::move(*interrupt);
  if (thrown) std::rethrow_exception(thrown);
  return status;
}
