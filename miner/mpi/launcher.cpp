#include "miner/mpi/launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ARL {

namespace {

// Whether the executable of process pid has one of the launcher's names (mpirun and mpiexec are
// links to orterun).
bool runs_launcher(pid_t pid) {
  std::error_code error;
  const std::filesystem::path exe =
      std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error) return false;
  constexpr std::array<std::string_view, 4> kNames = {"orterun", "mpirun", "mpiexec", "prterun"};
  const std::string name = exe.filename().string();
  for (const std::string_view known : kNames) {
    if (name == known) return true;
  }
  return false;
}

// Whether the process of pidfd is still running.
bool running(int pidfd) {
  pollfd fd{.fd = pidfd, .events = POLLIN, .revents = 0};
  return ::poll(&fd, 1, 0) == 0;
}

}  // namespace

int mpi_open_launcher() {
  const pid_t parent = ::getppid();
  const long opened = ::syscall(SYS_pidfd_open, parent, 0);
  if (opened < 0) return -1;
  const int pidfd = static_cast<int>(opened);
  // The descriptor names the parent only if the parent was still this process's parent when it
  // was opened: a parent that had ended would have handed this process on to another, and its
  // process id could by then be another process's. The executable is looked at while the
  // descriptor's process still runs, so that /proc showed that process and no later one.
  const bool launcher = ::getppid() == parent && runs_launcher(parent) && running(pidfd);
  if (!launcher) {
    ::close(pidfd);
    return -1;
  }
  if (pidfd <= STDERR_FILENO) {
    // Standard input, output and error may be closed in this process and must stay so.
    const int moved = ::fcntl(pidfd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(pidfd);
    return moved;
  }
  static_cast<void>(::fcntl(pidfd, F_SETFD, FD_CLOEXEC));
  return pidfd;
}

}  // namespace ARL
