#include "common/signal_mask.h"

#include <pthread.h>

#include <initializer_list>

tagProcessSignalsBlocked::tagProcessSignalsBlocked() {
  sigset_t held;
  ::sigfillset(&held);
  for (const int own :
       {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE, SIGPROF}) {
    ::sigdelset(&held, own);
  }
  // The C library's own signals (thread cancellation, set*id) cannot be blocked and are left out
  // of the mask by pthread_sigmask itself.
  ::pthread_sigmask(SIG_BLOCK, &held, &previous);
}

tagProcessSignalsBlocked::~tagProcessSignalsBlocked() {
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
