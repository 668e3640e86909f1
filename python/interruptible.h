#ifndef LODE_PYTHON_INTERRUPTIBLE_H_
#define LODE_PYTHON_INTERRUPTIBLE_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

#include "common/status.h"

// How often a waiting caller takes the GIL to let Python handle a signal (Ctrl-C).
inline constexpr std::chrono::milliseconds kSignalCheckPeriod{100};

// Work that the caller's thread does ahead of the job's asking, between the calls it makes: a
// reader of a Python object that makes a few pieces (blocks, batches) ahead of the run, so that
// the run finds them made instead of waiting for that thread to wake up for each one.
struct tagPyAhead {
  // Whether a piece is wanted; called under the caller's mutex.
  std::function<bool()> wanted;
  // Makes one piece, with the GIL held and the caller's mutex not (it takes the mutex to hand
  // the piece over); throws nothing.
  std::function<void()> fill;
};

// The calls into Python of a job that run_interruptible runs: each is made on the thread that
// called run_interruptible, the one that handles Ctrl-C, so that a user's file object or
// generator runs where the user's own code runs and a wait inside it (a socket's recv, a lock)
// is interrupted by Ctrl-C as it would be there.
struct tagPyCaller {
  enum class State { idle, asked, made, refused };
  std::mutex mutex;
  std::condition_variable changed;
  // A call is asked for (call set), made (thrown holds what it threw) or refused; idle between.
  State state = State::idle;
  const std::function<void()>* call = nullptr;
  std::exception_ptr thrown;
  // The job has returned.
  bool job_done = false;
  // Ctrl-C (a signal handler that raised) was seen: no call is made any more.
  bool interrupted = false;
  // One call at a time.
  std::mutex turn;
  // Pieces made ahead, when a reader sets it up before the job starts.
  tagPyAhead ahead;
};

// Makes call on caller's thread (run_interruptible's) with the GIL held and returns true once it
// has returned, rethrowing here what it threw; returns false, without making it, once that thread
// has seen Ctrl-C. Called from the job's threads, any number at once: their calls take turns.
// REQUIRES: the job of a run_interruptible with caller is running, and this is not its calling
// thread.
bool call_in_python(tagPyCaller& caller, const std::function<void()>& call);

// Waits, lock holding caller.mutex, until ready() holds, telling the caller's thread first that
// a piece may be wanted (tagPyAhead). Returns false, ready() or not, once the caller's thread
// has seen Ctrl-C: no piece is made any more then. Called from the job's threads.
template <typename Ready>
bool wait_for_ahead(tagPyCaller& caller, std::unique_lock<std::mutex>& lock, Ready ready) {
  if (!caller.interrupted && !ready()) {
    caller.changed.notify_all();
    caller.changed.wait(lock, [&] { return caller.interrupted || ready(); });
  }
  return !caller.interrupted;
}

// Runs job on a thread of its own while the calling thread, which holds the GIL, waits for it
// with the GIL released, so that other Python threads run meanwhile, and makes the job's calls
// into Python (call_in_python with caller) as they come, and caller's pieces ahead while one
// is wanted. Every kSignalCheckPeriod, and after each
// call, the caller lets Python run its signal handlers; when one raises (KeyboardInterrupt), stop
// is set for the job to honour, no call is made any more, the job is waited for, and that
// exception is thrown (pybind11::error_already_set). A call that Ctrl-C interrupts inside Python
// raises there, and the job hands that on as its reader's failure. Otherwise returns the job's
// status, or rethrows what the job threw, once its thread has ended: nothing of the job keeps
// running after the return. REQUIRES: the GIL is held; caller is used by no other job.
tagStatus run_interruptible(const std::function<tagStatus()>& job, std::atomic<bool>& stop,
                            tagPyCaller& caller);

#endif  // LODE_PYTHON_INTERRUPTIBLE_H_
