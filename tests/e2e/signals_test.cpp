// lodeminer ends on SIGINT (Ctrl-C) and SIGTERM whatever its input waits for: a FIFO without a
// writer, a dataset or class list whose writer holds it open silently or trickles, standard
// input that is a silent pipe or socket. The signal is sent once the program is known to wait
// (its descriptor of the FIFO is open, what was written is taken), so nothing here depends on
// timing; a program that did not end would be killed after a minute, which fails the test.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/input/gzip_bytes.h"
#include "tests/testutil/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLines = "base,x\nhot,y,z\nhot,y\n";

// A running lodeminer: its standard output and standard error go to pipes, read after it has
// ended (the few bytes it may write fit in them).
struct tagChild {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Starts lodeminer in dir with args and in_fd (-1: /dev/null) as its standard input, with the
// default action for every signal it is sent here.
void start(tagChild& child, const fs::path& dir, const std::vector<std::string>& args, int in_fd) {
  std::vector<std::string> words = {LODEMINER_EXE};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string workdir = dir.string();
  int out[2];
  int err[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  child.pid = ::fork();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    // Only async-signal-safe calls from here on.
    const int in = in_fd >= 0 ? in_fd : ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0 ||
        ::chdir(workdir.c_str()) != 0) {
      ::_exit(126);
    }
    for (const int s : {SIGINT, SIGTERM}) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  child.out = out[0];
  child.err = err[0];
}

std::string read_to_end(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// Waits for the child; returns its exit status, or 128 + the signal that ended it. A child still
// running after a minute is killed (status 128 + SIGKILL).
int finish(tagChild& child, std::string& out, std::string& err) {
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {
    for (int k = 0; k < 60'000 && !ended; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ended) ::kill(child.pid, SIGKILL);
  });
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0) {
  }
  ended = true;
  watchdog.join();
  out = read_to_end(child.out);
  err = read_to_end(child.err);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Waits until condition holds; only a broken build waits long, and the test fails then.
void wait_until(const std::function<bool()>& condition) {
  for (int k = 0; k < 60'000 && !condition(); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(condition());
}

// The bytes written to the pipe, FIFO or socket of fd that its reader has not taken yet.
int unread(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

// Whether the process pid has the file at path open.
bool has_open(pid_t pid, const fs::path& path) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code gone;
    if (fs::read_symlink(entry.path(), gone) == path) return true;
  }
  return false;
}

// Writes all of data to fd.
void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

TEST(Signals, LodeminerEndsOnSigintAndSigtermWhateverItsInputWaitsFor) {
  // A write to the input of a program that has ended must fail, not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  const std::string packed = gzip_bytes(std::string(kLines) + std::string(100'000, '\n'));
  struct Case {
    const char* name;
    // Where the program reads: "fifo" (the dataset), "classes fifo" (the class list), "pipe"
    // or "socket" (standard input).
    std::string_view input;
    // Written before the signal, once the program reads; none: the FIFO gets no writer.
    const char* data;
    std::size_t size;
    // A line follows each time the program has taken the one before, until it has ended.
    bool trickle;
  };
  const Case cases[] = {
      {"FIFO without a writer", "fifo", nullptr, 0, false},
      {"FIFO whose writer is silent", "fifo", kLines.data(), kLines.size(), false},
      {"FIFO that trickles", "fifo", kLines.data(), kLines.size(), true},
      {"gzip FIFO cut half-way", "fifo", packed.data(), packed.size() / 2, false},
      {"class list FIFO without a writer", "classes fifo", nullptr, 0, false},
      {"silent pipe on standard input", "pipe", kLines.data(), kLines.size(), false},
      {"trickling pipe on standard input", "pipe", kLines.data(), kLines.size(), true},
      {"gzip on standard input cut half-way", "pipe", packed.data(), packed.size() / 2, false},
      {"silent socket on standard input", "socket", kLines.data(), kLines.size(), false},
  };
  for (const int signal_number : {SIGINT, SIGTERM}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + ", " + c.name);
      tagTempDir dir;
      dir.write("classes.csv", "base:0,hot:1\n");
      dir.write("data.csv", std::string(kLines));
      const fs::path fifo = dir.path / "fifo";
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      std::vector<std::string> args = {"fifo"};
      if (c.input == "classes fifo") args = {"--classes", "fifo", "data.csv"};
      if (c.input == "pipe" || c.input == "socket") args = {"-"};
      // The test's end of the input, and the program's (a pipe's or socket's).
      int ours = -1;
      int theirs = -1;
      if (c.input == "pipe") {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        theirs = fds[0];
        ours = fds[1];
      } else if (c.input == "socket") {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        theirs = fds[0];
        ours = fds[1];
      }
      tagChild child;
      start(child, dir.path, args, theirs);
      if (c.data == nullptr) {
        wait_until([&] { return has_open(child.pid, fifo); });
      } else {
        // A FIFO opens for writing once its reader has opened it.
        if (ours < 0) ours = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(ours, 0);
        write_all(ours, std::string_view(c.data, c.size));
        // A socket's unread bytes are counted at the program's end.
        const int queue = c.input == "socket" ? theirs : ours;
        wait_until([&] { return unread(queue) == 0; });
      }
      std::atomic<bool> ended{false};
      std::thread trickle([&] {
        if (!c.trickle) return;
        const int queue = c.input == "socket" ? theirs : ours;
        while (!ended) {
          if (unread(queue) == 0 && ::write(ours, "hot,w\n", 6) != 6) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
      ::kill(child.pid, signal_number);
      std::string out;
      std::string err;
      const int status = finish(child, out, err);
      ended = true;
      trickle.join();
      EXPECT_EQ(status, 128 + signal_number) << err;
      EXPECT_EQ(out, "");
      for (const int fd : {ours, theirs}) {
        if (fd >= 0) ::close(fd);
      }
    }
  }
}

}  // namespace
