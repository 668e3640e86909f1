#ifndef LODE_COMMON_WATCHED_JOB_H_
#define LODE_COMMON_WATCHED_JOB_H_

#include <chrono>
#include <functional>

#include "common/status.h"

// A job run off the calling thread while the calling thread keeps watch: the way a binding runs
// a long mining run while its interpreter's own thread looks for Ctrl-C, which that thread alone
// may do.

// Runs job on a thread of its own and calls watch on the calling thread every period until the
// job has ended. watch may ask the job to end early (through a stop flag the job reads); the
// wait goes on all the same until the job's thread has ended. Returns the job's status, or
// rethrows what the job threw, once its thread has ended, so nothing of the job runs after the
// return. What watch throws is rethrown too, after the job has ended.
// Thread use: starts and joins one thread of its own; job must not call what is bound to the
// calling thread.
tagStatus run_watched(const std::function<tagStatus()>& job, std::chrono::milliseconds period,
                      const std::function<void()>& watch);

#endif  // LODE_COMMON_WATCHED_JOB_H_
