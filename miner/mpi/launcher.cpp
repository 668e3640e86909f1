#include "miner/mpi/launcher.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ARL {

pid_t mpi_launcher_parent() {
  const pid_t parent = ::getppid();
  std::error_code error;
  const std::filesystem::path exe =
      std::filesystem::read_symlink("/proc/" + std::to_string(parent) + "/exe", error);
  if (error) return 0;
  // mpirun and mpiexec are links to orterun.
  constexpr std::array<std::string_view, 4> kNames = {"orterun", "mpirun", "mpiexec", "prterun"};
  const std::string name = exe.filename().string();
  for (const std::string_view known : kNames) {
    if (name == known) return parent;
  }
  return 0;
}

}  // namespace ARL
