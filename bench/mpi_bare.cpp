// mpi_bare: an MPI program that starts and ends, nothing else; the floor under lodeminer-mpi's
// times in bench/mpi_hosts.sh.

#include <mpi.h>

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  MPI_Finalize();
  return 0;
}
