#ifndef LODE_R_INTERRUPTIBLE_H_
#define LODE_R_INTERRUPTIBLE_H_

#include <atomic>
#include <chrono>
#include <functional>

#include "common/status.h"

// How often R's thread looks for a user interrupt while a run works.
inline constexpr std::chrono::milliseconds kInterruptCheckPeriod{100};

// Runs job on a thread of its own while R's thread waits for it, looking every
// kInterruptCheckPeriod for a user interrupt (Ctrl-C, Esc in RStudio) without letting it unwind
// the C++ frames. On one it sets stop, for the job to honour, and sets interrupted; the wait goes
// on until the job's thread has ended. Returns the job's status, or rethrows what the job threw,
// once that thread has ended: nothing of the job runs after the return. The caller raises the
// interrupt in R. REQUIRES: R's thread; job calls nothing of R.
tagStatus run_interruptible(const std::function<tagStatus()>& job, std::atomic<bool>& stop,
                            bool& interrupted);

#endif  // LODE_R_INTERRUPTIBLE_H_
