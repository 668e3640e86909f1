#include "miner/mpi/mpi_start.h"

#include <cstdlib>

namespace ARL {

void mpi_prefer_cheap_start() {
  // The last argument 0 keeps a value the user set, even an empty one.
  ::setenv(kPmlVariable, kCheapPml, 0);
}

}  // namespace ARL
