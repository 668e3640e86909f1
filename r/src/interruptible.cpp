#include "interruptible.h"

#include <Rcpp.h>

#include "common/watched_job.h"

namespace {

void check_interrupt(void*) { R_CheckUserInterrupt(); }

}  // namespace

tagStatus run_interruptible(const std::function<tagStatus()>& job, std::atomic<bool>& stop,
                            bool& interrupted) {
  interrupted = false;
  return run_watched(job, kInterruptCheckPeriod, [&] {
    if (interrupted) return;
    // R_CheckUserInterrupt jumps out of the call on an interrupt; R_ToplevelExec stops the jump
    // at its own frame and says it happened, so no C++ frame is skipped.
    if (R_ToplevelExec(check_interrupt, nullptr) == FALSE) {
      interrupted = true;
      stop.store(true, std::memory_order_relaxed);
    }
  });
}
