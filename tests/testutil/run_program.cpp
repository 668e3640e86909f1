/*
 * Starts a program in a child process, feeds it input, gathers its two output streams and turns
 * its end into one number. The parent prepares channels, environment and arguments before the
 * fork; the child then rewires its descriptors, applies limit and user, and calls execve.
 * Meanwhile the parent polls until both outputs have ended, and only then waits for the child. A
 * child that fails before the program starts exits with 125 to 127, the range
 * could_not_run_as_nobody looks for.
 */
#include "tests/testutil/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "tests/testutil/temp_dir.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Opens what the program writes to: a pipe, or with terminal a raw pseudo-terminal, so that
// bytes pass unchanged, columns wide (0: unset). fds[0] is the test's side (the terminal's
// master), fds[1] the program's.
void open_channel(int fds[2], bool terminal, unsigned short columns) {
  if (!terminal) {
    check(::pipe2(fds, O_CLOEXEC) == 0, "pipe failed");
    return;
  }
  termios raw{};
  ::cfmakeraw(&raw);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  // With columns 0 no size is passed at all, so the 24 rows are left unset too.
  check(::openpty(&fds[0], &fds[1], nullptr, &raw, columns != 0 ? &size : nullptr) == 0,
        "openpty failed");
  // openpty takes no close-on-exec flag as pipe2 does, so it is set afterwards. The copies the
  // child makes with dup2 do not carry the flag and stay open across execve.
  check(::fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0,
        "fcntl failed");
}

}  // namespace

tagRunResult run_program(const std::filesystem::path& exe, const std::string& input,
                         const std::filesystem::path& workdir,
                         const std::vector<std::string>& env) {
  tagRunOptions options;
  options.env = env;
  return run_program(exe, input, workdir, options);
}

tagRunResult run_program(const std::filesystem::path& exe, const std::string& input,
                         const std::filesystem::path& workdir, const tagRunOptions& options) {
  const std::vector<std::string>& env = options.env;
  int in_pipe[2];
  int out_pipe[2];
  int err_pipe[2];
  check(::pipe2(in_pipe, O_CLOEXEC) == 0, "pipe failed");
  open_channel(out_pipe, options.stdout_on_terminal, options.terminal_columns);
  open_channel(err_pipe, options.stderr_on_terminal, options.terminal_columns);
  // A program that stops reading early must not kill the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);

  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<std::string> environment = env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view existing(*entry);
    const std::string_view name = existing.substr(0, existing.find('='));
    bool replaced = false;
    // The "=" is part of the match, so an entry "LANG=C" replaces an inherited LANG but leaves
    // LANGUAGE alone.
    for (const std::string& mine : env)
      replaced = replaced || mine.starts_with(std::string(name) + "=");
    if (!replaced) environment.emplace_back(existing);
  }
  // These pointers reach into the strings of environment, which must not change again before
  // execve.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = exe.string();
  std::vector<std::string> words = options.args;
  std::vector<char*> argv = {program.data()};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  check(pid >= 0, "fork failed");
  if (pid == 0) {
    if (options.close_stdin) {
      ::close(0);
    } else {
      ::dup2(in_pipe[0], 0);
    }
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // Set before the user changes, because raising a hard limit needs privilege.
    if (options.max_processes != 0) {
      const rlimit limit = {options.max_processes, options.max_processes};
      if (::setrlimit(RLIMIT_NPROC, &limit) != 0) ::_exit(125);
    }
    // The groups go first and the user last: once setuid has given up root, setgroups and setgid
    // would be refused.
    if (options.uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(options.gid) != 0 ||
                             ::setuid(options.uid) != 0)) {
      ::_exit(125);
    }
    // Done after the change of user, so that user's permissions decide whether the directory can
    // be entered.
    if (::chdir(workdir.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  tagRunResult result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (input.empty()) {
    ::close(in_fd);
    in_fd = -1;
  }
  bool out_open = true;
  bool err_open = true;
  char buffer[65536];
  // The loop ends when both outputs are closed, not when the child exits, so a descendant still
  // holding one keeps it running.
  while (out_open || err_open) {
    // poll ignores entries with a negative descriptor, which is how finished streams drop out.
    pollfd fds[3] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                     {err_open ? err_pipe[0] : -1, POLLIN, 0},
                     {in_fd, POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A failed write, as when the program has closed its input, ends the feeding and drops the
      // rest.
      if (n < 0 || written == input.size()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
    for (int i = 0; i < 2; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      // On a terminal the end shows as a read error rather than 0, so both count as the end of the
      // stream.
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        if (i == 1 && options.on_err) options.on_err(result.err);
      } else {
        ::close(fds[i].fd);
        (i == 0 ? out_open : err_open) = false;
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);

  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // For example, exit code 3 gives 3, and an end by SIGKILL (9) gives 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

tagRunOptions run_as_nobody(const tagTempDir& dir) {
  tagRunOptions options;
  if (::geteuid() != 0) return options;
  ::chmod(dir.path.c_str(), 0755);
  // Only files directly in dir are opened up, so those a test adds later keep their own mode.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    if (entry.is_regular_file()) ::chmod(entry.path().c_str(), 0644);
  }
  options.uid = 65534;
  options.gid = 65534;
  return options;
}

// A signal gives at least 129 and so cannot be mistaken for a failed start.
bool could_not_run_as_nobody(const tagRunOptions& options, const tagRunResult& r) {
  return options.uid != 0 && r.status >= 125 && r.status <= 127;
}
