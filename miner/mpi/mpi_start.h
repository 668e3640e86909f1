#ifndef LODE_MINER_MPI_MPI_START_H_
#define LODE_MINER_MPI_MPI_START_H_

namespace ARL {

// Open MPI's point-to-point layer, chosen through the environment that MPI_Init reads, unless the
// user chose one (mpirun --mca pml X, or OMPI_MCA_pml): ob1, whose start takes a fraction of the
// UCX layer's (UCX probes every network device as it starts, which is most of the time mpirun
// takes to start ranks on one host). A rank sends a few kilobytes in all, so UCX's faster
// transfers cannot pay for its start. Other MPI libraries ignore the variable.
inline constexpr const char* kPmlVariable = "OMPI_MCA_pml";
inline constexpr const char* kCheapPml = "ob1";

// Sets kPmlVariable to kCheapPml when it is not set. Called before MPI_Init, while the process
// has no other threads.
void mpi_prefer_cheap_start();

}  // namespace ARL

#endif  // LODE_MINER_MPI_MPI_START_H_
