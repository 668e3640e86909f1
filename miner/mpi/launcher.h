#ifndef LODE_MINER_MPI_LAUNCHER_H_
#define LODE_MINER_MPI_LAUNCHER_H_

namespace ARL {

// Returns a process file descriptor (pidfd) of this process's parent when the parent is Open
// MPI's launcher (mpirun, mpiexec, orterun or prterun by its executable's name), as it is for the
// ranks that mpirun starts on its own machine; -1 anywhere else (a rank on another host, whose
// parent is a daemon, srun, no launcher at all, a system without pidfds). The descriptor names
// that one process for as long as it is open: a signal sent or a file taken through it never
// reaches another process that was given the same process id later. The caller closes it.
int mpi_open_launcher();

}  // namespace ARL

#endif  // LODE_MINER_MPI_LAUNCHER_H_
