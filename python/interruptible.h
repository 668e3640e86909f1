#ifndef LODE_PYTHON_INTERRUPTIBLE_H_
#define LODE_PYTHON_INTERRUPTIBLE_H_

#include <atomic>
#include <chrono>
#include <functional>

#include "common/status.h"

// How often a waiting caller takes the GIL to let Python handle a signal (Ctrl-C).
inline constexpr std::chrono::milliseconds kSignalCheckPeriod{100};

// Runs job on a thread of its own while the calling thread, which holds the GIL, waits for it
// with the GIL released, so that other Python threads run meanwhile and the job may take the GIL
// itself. Every kSignalCheckPeriod the caller takes the GIL and lets Python run its signal
// handlers; when one raises (KeyboardInterrupt), stop is set for the job to honour, the job is
// waited for, and that exception is thrown (pybind11::error_already_set). Otherwise returns the
// job's status, or rethrows what the job threw, once its thread has ended: nothing of the job
// keeps running after the return. REQUIRES: the GIL is held.
tagStatus run_interruptible(const std::function<tagStatus()>& job, std::atomic<bool>& stop);

#endif  // LODE_PYTHON_INTERRUPTIBLE_H_
