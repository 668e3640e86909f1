#ifndef LODE_MINER_MPI_STEP_DEADLINE_H_
#define LODE_MINER_MPI_STEP_DEADLINE_H_

#include <functional>
#include <string>

namespace ARL {

// Deadlines for the steps of MPI's own that no wait of this program can bound: MPI's start
// (MPI_Init) and its end (MPI_Finalize) each wait for every rank's Open MPI daemon, and wait for
// ever for one that is stopped, hung or behind a cut link. No MPI here.

// The least deadline of MPI's start and end, whatever --timeout says: both take up to a second or
// two on a busy machine (bench/README.md), and a healthy job must not fail for it.
inline constexpr double kLeastMpiStepSeconds = 5;

// Returns the deadline of MPI's start and end for the job's --timeout: the timeout, at least
// kLeastMpiStepSeconds; 0 (no deadline) when the timeout is 0.
double mpi_step_deadline(double timeout);

// Returns the seconds past a deadline at which rank gives up: none for rank 0, a second and a
// little more for each higher rank, so that the lowest rank still alive is the first to give up
// and the only one that says why.
double mpi_rank_grace(int rank);

// Returns the deadline of rank for a deadline of seconds: the deadline and the rank's grace; 0
// when seconds is 0.
double mpi_rank_deadline(double seconds, int rank);

// Returns seconds as the messages print them ("1", "2.5").
std::string mpi_seconds_text(double seconds);

// Runs step on this thread. When step has not returned within seconds (0: no deadline), on_late
// runs on a thread of its own, which is meant to end the process: a step of MPI's own cannot be
// cut short any other way. on_late must not call MPI. Returns when step has returned (after
// on_late, if on_late ran and returned).
void mpi_run_with_deadline(double seconds, const std::function<void()>& step,
                           const std::function<void()>& on_late);

}  // namespace ARL

#endif  // LODE_MINER_MPI_STEP_DEADLINE_H_
