#ifndef LODE_COMMON_SIGNAL_MASK_H_
#define LODE_COMMON_SIGNAL_MASK_H_

#include <signal.h>

#include <thread>
#include <utility>

// The signals that a person or another process sends to the whole process (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, ...), blocked on the calling thread for the guard's life.
// A thread started meanwhile starts with them blocked, and so do the threads it starts: the
// kernel then hands each such signal to a thread that has it unblocked, the one that handles it
// (an interpreter's own thread, which may be waiting inside the user's code for it). Signals
// raised by a thread's own fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT),
// SIGPIPE, which a failed write raises on the writing thread, and SIGPROF, which profilers time
// every thread by, stay as they were.
struct tagProcessSignalsBlocked {
  tagProcessSignalsBlocked();
  ~tagProcessSignalsBlocked();
  tagProcessSignalsBlocked(const tagProcessSignalsBlocked&) = delete;
  tagProcessSignalsBlocked& operator=(const tagProcessSignalsBlocked&) = delete;

  sigset_t previous;
};

// Starts a thread that runs body with the process's signals blocked, as every thread it starts
// then is too; the calling thread's mask is as it was on return.
template <typename Body>
std::thread start_thread_without_process_signals(Body&& body) {
  const tagProcessSignalsBlocked blocked;
  return std::thread(std::forward<Body>(body));
}

#endif  // LODE_COMMON_SIGNAL_MASK_H_
