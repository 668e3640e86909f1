// The guard that ends mpirun, with a process of the test in mpirun's place: one that ends on the
// first SIGTERM as mpirun does when its daemons answer, one that ends on the second as mpirun
// does when one cannot, and one that takes neither.

#include "miner/mpi/launcher_guard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "miner/mpi/launcher.h"

namespace {

volatile sig_atomic_t g_terms = 0;
volatile sig_atomic_t g_terms_to_end = 0;

void count_term(int) {
  g_terms = g_terms + 1;
  if (g_terms == g_terms_to_end) _exit(g_terms);
}

// Starts a stand-in of mpirun that ends with exit status N on the N-th SIGTERM (terms_to_end;
// never for 0) and else waits; it tells that it is ready on the returned descriptor.
pid_t start_launcher(int terms_to_end, int& ready) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    g_terms_to_end = terms_to_end;
    struct sigaction action {};
    action.sa_handler = terms_to_end > 0 ? count_term : SIG_IGN;
    ::sigaction(SIGTERM, &action, nullptr);
    ::close(ends[0]);
    static_cast<void>(::write(ends[1], "r", 1));
    for (;;) ::pause();
  }
  ::close(ends[1]);
  char byte = 0;
  static_cast<void>(::read(ends[0], &byte, 1));
  ready = ends[0];
  return pid;
}

// A stand-in of mpirun and its guard.
struct tagGuarded {
  pid_t launcher = -1;
  int ready = -1;
  ARL::tagLauncherGuard guard;
};

// Starts a stand-in (start_launcher) and its guard with grace; the launcher is -1 when either
// did not start.
tagGuarded start_guarded(int terms_to_end, double grace) {
  tagGuarded started;
  started.launcher = start_launcher(terms_to_end, started.ready);
  if (started.launcher > 0) {
    const auto pidfd = static_cast<int>(::syscall(SYS_pidfd_open, started.launcher, 0));
    started.guard = ARL::mpi_start_launcher_guard(pidfd, grace);
  }
  if (started.guard.socket < 0) started.launcher = -1;
  return started;
}

// Whether the guard behind socket has ended within a minute (its end of the socket closed).
bool guard_ended(int socket) {
  pollfd fd{.fd = socket, .events = POLLIN, .revents = 0};
  char byte = 0;
  return ::poll(&fd, 1, 60000) == 1 && ::recv(socket, &byte, 1, 0) == 0;
}

TEST(LauncherGuard, EndsTheLauncherWithAsManySignalsAsItTakes) {
  struct Case {
    const char* name;
    int terms_to_end;
    // The launcher's end as waitpid gives it.
    bool by_signal;
    int code;
  };
  const Case cases[] = {
      {"the first SIGTERM", 1, false, 1},
      {"the second SIGTERM", 2, false, 2},
      {"no SIGTERM: SIGKILL", 0, true, SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tagGuarded g = start_guarded(c.terms_to_end, 0);
    ASSERT_GT(g.launcher, 0);
    ARL::mpi_end_launcher(g.guard);
    int status = 0;
    ASSERT_EQ(::waitpid(g.launcher, &status, 0), g.launcher);
    if (c.by_signal) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.code);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), c.code);
    }
    EXPECT_TRUE(guard_ended(g.guard.socket));
    ::close(g.guard.socket);
    ::close(g.ready);
  }
}

TEST(LauncherGuard, EndsTheLauncherAfterTheGraceWhenTheRankEndedWithoutAWord) {
  const tagGuarded g = start_guarded(1, 0.1);
  ASSERT_GT(g.launcher, 0);
  ::close(g.guard.socket);
  int status = 0;
  ASSERT_EQ(::waitpid(g.launcher, &status, 0), g.launcher);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ::close(g.ready);
}

TEST(LauncherGuard, EndsAsSoonAsTheLauncherHasEnded) {
  const tagGuarded g = start_guarded(1, 0);
  ASSERT_GT(g.launcher, 0);
  ::kill(g.launcher, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(g.launcher, &status, 0), g.launcher);
  EXPECT_TRUE(guard_ended(g.guard.socket));
  ::close(g.guard.socket);
  ::close(g.ready);
}

TEST(LauncherGuard, NoLauncherNoGuard) {
  // The test's parent is no launcher of Open MPI's.
  EXPECT_EQ(ARL::mpi_open_launcher(), -1);
  const ARL::tagLauncherGuard guard = ARL::mpi_start_launcher_guard(-1, 0);
  EXPECT_EQ(guard.socket, -1);
  ARL::mpi_end_launcher(guard);
}

}  // namespace
