#ifndef LODE_MINER_MPI_LAUNCHER_GUARD_H_
#define LODE_MINER_MPI_LAUNCHER_GUARD_H_

namespace ARL {

// A process beside rank 0 that sees to it that Open MPI's launcher ends. mpirun ends only when
// every daemon has reported the end of its ranks, so it waits for a daemon that cannot report (a
// stopped or hung daemon, one behind a cut link) until TCP gives up on it: with Linux's defaults
// a quarter of an hour, and never for a stopped one. The guard ends mpirun instead, with the
// signals it answers: SIGTERM, on which mpirun ends the job and exits with status 1; a second
// SIGTERM when mpirun still waits some seconds later, on which it exits at once with status 1;
// SIGKILL when even that did not end it. (After MPI_Abort, mpirun crashes on SIGTERM; a rank with
// a guard therefore ends the job through the guard alone.)
//
// The guard runs in a session of its own, so that mpirun's end of rank 0 does not end it, holds
// none of rank 0's files (mpirun takes a rank for running while anything holds its output open),
// and ends as soon as mpirun has ended. It ends mpirun when rank 0 tells it to, and when rank 0
// ended without a word and mpirun has not ended within the grace that the guard was given.

struct tagLauncherGuard {
  // This process's end of the socket to the guard; -1 when no guard runs.
  int socket = -1;
};

// Starts the guard of the launcher whose process file descriptor is launcher (mpi_open_launcher),
// which gives the launcher grace seconds to end after this process ended without a word (0: as
// long as it takes), and closes launcher here. The guard signals the launcher only through that
// descriptor, so never a process that got the launcher's process id after it ended. Returns a
// guard without a socket when launcher is -1 or the guard cannot be started.
// The guard is forked from this process and makes only the system calls that a child of a
// process with threads may make, so other threads may run meanwhile.
tagLauncherGuard mpi_start_launcher_guard(int launcher, double grace);

// Tells the guard to end the launcher now. Nothing happens without a guard.
void mpi_end_launcher(const tagLauncherGuard& guard);

// Ends the job and this process: tells the guard to end the launcher, which ends this process
// with the job, and ends this process with status itself when that has not happened within a
// few seconds (mpi_wait_for_end). Without a guard, ends this process with status at once. Calls
// nothing but the system, so it may run on any thread, whatever the others are doing.
[[noreturn]] void mpi_end_job_by_launcher(const tagLauncherGuard& guard, int status);

// Waits, without a call to MPI, for the launcher to end this process with the job, as a guard
// that was told to end it will within a few seconds, and then ends this process with status.
[[noreturn]] void mpi_wait_for_end(int status);

}  // namespace ARL

#endif  // LODE_MINER_MPI_LAUNCHER_GUARD_H_
