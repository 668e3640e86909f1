#ifndef LODE_MINER_MPI_LAUNCHER_OUTPUT_H_
#define LODE_MINER_MPI_LAUNCHER_OUTPUT_H_

namespace ARL {

// Under mpirun, rank 0's standard output and error are pipes to mpirun, which copies what comes
// through to its own and drops what fails to write there (a full disk, /dev/full, a closed
// standard output) without a word or a change of its exit status. When this process runs on
// mpirun's machine as mpirun's child, this puts mpirun's own standard output and error (the same
// open files, sharing their offsets, taken with pidfd_getfd) in place of the pipes, so that this
// process writes them as lodeminer does and sees every failure. A standard output that mpirun
// holds closed (open for reading only) becomes closed here too. Anywhere else (a rank on another
// host, srun, a system that refuses to hand over the files) nothing changes.
void mpi_take_launcher_output();

}  // namespace ARL

#endif  // LODE_MINER_MPI_LAUNCHER_OUTPUT_H_
