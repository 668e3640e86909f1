#include "miner/mpi/launcher_output.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "miner/mpi/launcher.h"

namespace ARL {

namespace {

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
  const int handle = mpi_open_launcher();
  if (handle < 0) return;
  // Standard error first: a system that refuses it refuses both, and the pipes then stay.
  if (take(handle, STDERR_FILENO, false)) take(handle, STDOUT_FILENO, true);
  ::close(handle);
}

}  // namespace ARL
