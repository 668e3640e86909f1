#ifndef LODE_MINER_MPI_LAUNCHER_H_
#define LODE_MINER_MPI_LAUNCHER_H_

#include <sys/types.h>

namespace ARL {

// Returns the process id of this process's parent when the parent is Open MPI's launcher (mpirun,
// mpiexec, orterun or prterun by its executable's name), as it is for the ranks that mpirun
// starts on its own machine; 0 anywhere else (a rank on another host, whose parent is a daemon,
// srun, no launcher at all).
pid_t mpi_launcher_parent();

}  // namespace ARL

#endif  // LODE_MINER_MPI_LAUNCHER_H_
