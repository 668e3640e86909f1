#include "miner/mpi/launcher_output.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ARL {

namespace {

// The names under which Open MPI's launcher runs (mpirun and mpiexec are links to orterun).
bool is_launcher(pid_t pid) {
  std::error_code error;
  const std::filesystem::path exe =
      std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error) return false;
  const std::string name = exe.filename().string();
  constexpr std::array<std::string_view, 4> kNames = {"orterun", "mpirun", "mpiexec", "prterun"};
  for (const std::string_view known : kNames) {
    if (name == known) return true;
  }
  return false;
}

// Puts the launcher's file descriptor fd in place of this process's, when the launcher holds it
// open for writing. Returns false when the launcher's fd could not be taken at all.
bool take(int pidfd, int fd, bool close_when_unwritable) {
  const long taken = ::syscall(SYS_pidfd_getfd, pidfd, fd, 0);
  if (taken < 0) {
    const bool closed = errno == EBADF;
    if (closed && close_when_unwritable) {
      static_cast<void>(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
      ::close(fd);
    }
    return closed;
  }
  const int theirs = static_cast<int>(taken);
  // The pipe stays open, unused, to the end: mpirun takes the end of a rank's output for the end
  // of the rank and then stops handing it standard input.
  static_cast<void>(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
  const int flags = ::fcntl(theirs, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
    ::dup2(theirs, fd);
  } else if (close_when_unwritable) {
    ::close(fd);
  }
  ::close(theirs);
  return true;
}

}  // namespace

void mpi_take_launcher_output() {
  const pid_t parent = ::getppid();
  if (!is_launcher(parent)) return;
  const long pidfd = ::syscall(SYS_pidfd_open, parent, 0);
  if (pidfd < 0) return;
  const int handle = static_cast<int>(pidfd);
  // Standard error first: a system that refuses it refuses both, and the pipes then stay.
  if (take(handle, STDERR_FILENO, false)) take(handle, STDOUT_FILENO, true);
  ::close(handle);
}

}  // namespace ARL
