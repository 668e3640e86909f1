#include "miner/mpi/launcher_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace ARL {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What mpirun is given after the first SIGTERM to end the job by itself: a job whose daemons
// answer ends within about a second (a daemon gives a rank a second between SIGTERM and
// SIGKILL). mpirun takes a second SIGTERM within five seconds of the first as the word to exit at
// once.
constexpr milliseconds kSecondTermAfter{3000};
// What mpirun is given after the second, before SIGKILL.
constexpr milliseconds kKillAfter{5000};
// How long a rank that asked for the end of the job waits for mpirun to end it: the guard's
// signals and their waits, and a second more.
constexpr milliseconds kEndedWithin = kSecondTermAfter + kKillAfter + milliseconds{1000};
// The longest single wait of the guard, so that a grace of any length fits poll's int.
constexpr milliseconds kLongestPoll{3600 * 1000};

constexpr char kEndNow = 'E';

void signal_process(int pidfd, int signal) {
  static_cast<void>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// Waits for the process of pidfd to end, until deadline (none when it is Clock::time_point::max)
// or until one of the other descriptors of fds becomes readable; returns poll's count of ready
// descriptors, 0 at the deadline, -1 when poll fails.
int wait_for(pollfd* fds, nfds_t count, Clock::time_point deadline) {
  for (;;) {
    int wait_ms = -1;
    if (deadline != Clock::time_point::max()) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      wait_ms = static_cast<int>(std::clamp(left, milliseconds{0}, kLongestPoll).count());
    }
    const int ready = ::poll(fds, count, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    // A wait cut to kLongestPoll that ended before the deadline goes on.
    if (ready == 0 && Clock::now() < deadline) continue;
    return ready;
  }
}

bool ended_within(int launcher, milliseconds wait) {
  pollfd fd{.fd = launcher, .events = POLLIN, .revents = 0};
  return wait_for(&fd, 1, Clock::now() + wait) > 0;
}

[[noreturn]] void end_launcher(int launcher) {
  signal_process(launcher, SIGTERM);
  if (!ended_within(launcher, kSecondTermAfter)) {
    signal_process(launcher, SIGTERM);
    if (!ended_within(launcher, kKillAfter)) signal_process(launcher, SIGKILL);
  }
  std::_Exit(0);
}

// Closes every file descriptor of this process but a and b (a < b), and opens /dev/null as
// standard input, output and error, so that nothing written there reaches rank 0's files.
void keep_only(int a, int b) {
  const auto close_from_to = [](unsigned first, unsigned last) {
    if (first > last) return;
    if (::close_range(first, last, 0) == 0) return;
    rlimit files{};
    const rlim_t top = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                           ? files.rlim_cur
                           : 65536;
    for (rlim_t fd = first; fd <= last && fd < top; ++fd) ::close(static_cast<int>(fd));
  };
  close_from_to(0, static_cast<unsigned>(a) - 1);
  close_from_to(static_cast<unsigned>(a) + 1, static_cast<unsigned>(b) - 1);
  close_from_to(static_cast<unsigned>(b) + 1, ~0U);
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3 && null >= 0; ++fd) {
    if (fd != null) ::dup2(null, fd);
  }
  if (null > 2) ::close(null);
}

// The guard's whole life: from_rank is its end of rank 0's socket, launcher a pidfd of mpirun.
[[noreturn]] void guard(int from_rank, int launcher, double grace) {
  ::setsid();
  static_cast<void>(::chdir("/"));
  keep_only(std::min(from_rank, launcher), std::max(from_rank, launcher));
  pollfd fds[2] = {{.fd = launcher, .events = POLLIN, .revents = 0},
                   {.fd = from_rank, .events = POLLIN, .revents = 0}};
  nfds_t watched = 2;
  Clock::time_point deadline = Clock::time_point::max();
  for (;;) {
    const int ready = wait_for(fds, watched, deadline);
    // A guard that cannot wait does nothing rather than something on a guess.
    if (ready < 0 || fds[0].revents != 0) std::_Exit(0);
    if (ready == 0) end_launcher(launcher);
    if (watched == 2 && fds[1].revents != 0) {
      char word = 0;
      const ssize_t got = ::read(from_rank, &word, 1);
      if (got == 1 && word == kEndNow) end_launcher(launcher);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        // Rank 0 has ended: from here on only mpirun's end is awaited.
        watched = 1;
        if (grace > 0) {
          deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(grace));
        }
      }
    }
  }
}

// Moves fd above standard input, output and error, which may be closed in this process and
// must stay so, and returns its new number; -1 when fd is -1 or cannot be moved.
int above_standard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

}  // namespace

tagLauncherGuard mpi_start_launcher_guard(int launcher, double grace) {
  const int pidfd = above_standard(launcher);
  if (pidfd < 0) return {};
  // A socket, not a pipe: a word to a guard that is gone fails quietly (MSG_NOSIGNAL) instead of
  // raising SIGPIPE.
  int ends[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    ::close(pidfd);
    return {};
  }
  ends[0] = above_standard(ends[0]);
  ends[1] = above_standard(ends[1]);
  pid_t first = -1;
  if (ends[0] >= 0 && ends[1] >= 0) first = ::fork();
  if (first == 0) {
    // The guard is a grandchild, so that no process of the job has it to wait for.
    if (::fork() == 0) guard(ends[1], pidfd, grace);
    std::_Exit(0);
  }
  ::close(pidfd);
  if (ends[1] >= 0) ::close(ends[1]);
  if (first < 0) {
    if (ends[0] >= 0) ::close(ends[0]);
    return {};
  }
  int status = 0;
  while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
  }
  return {.socket = ends[0]};
}

void mpi_end_launcher(const tagLauncherGuard& guard) {
  if (guard.socket < 0) return;
  static_cast<void>(::send(guard.socket, &kEndNow, 1, MSG_NOSIGNAL));
}

void mpi_end_job_by_launcher(const tagLauncherGuard& guard, int status) {
  if (guard.socket < 0) std::_Exit(status);
  mpi_end_launcher(guard);
  mpi_wait_for_end(status);
}

void mpi_wait_for_end(int status) {
  std::this_thread::sleep_for(kEndedWithin);
  std::_Exit(status);
}

}  // namespace ARL
