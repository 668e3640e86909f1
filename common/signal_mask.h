#ifndef LODE_COMMON_SIGNAL_MASK_H_
#define LODE_COMMON_SIGNAL_MASK_H_

#include <signal.h>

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

#endif  // LODE_COMMON_SIGNAL_MASK_H_
