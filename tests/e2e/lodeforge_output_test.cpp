// How lodeforge leaves its output when a run cannot finish: a limit, a full disk, a directory it
// may not write, a FIFO without a reader, a signal part way through. In every case the old
// output stays byte for byte and no other file is left beside it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/testutil/run_program.h"
#include "tests/testutil/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kLodeforge = LODEFORGE_EXE;
const std::string kClasses = "everyday:0,breakfast:1,baking:2,party:3\n";
const std::string kEntities = "milk:0,eggs:0,granola:1,bagels:1,flour:2,sugar:2,balloons:3\n";
const std::string kOld = "an old dataset to keep\n";

// How the child starts besides its arguments.
struct tagLaunch {
  // The file size limit in bytes, or RLIM_INFINITY.
  rlim_t file_size_limit = RLIM_INFINITY;
  bool ignore_sigxfsz = false;
};

// A running lodeforge. Its standard output goes to /dev/null and its standard error into a pipe,
// since a file would be subject to the file size limit too; the few bytes of a message fit in the
// pipe, so it is read after the child has ended.
struct tagChild {
  pid_t pid = -1;
  int err = -1;
  std::string err_text;
};

void start(tagChild& child, const fs::path& workdir, const std::vector<std::string>& args,
           const tagLaunch& launch = {}) {
  std::vector<std::string> words = {kLodeforge};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string dir = workdir.string();
  int err_pipe[2];
  ASSERT_EQ(::pipe2(err_pipe, O_CLOEXEC), 0);
  child.pid = ::fork();
  ASSERT_GE(child.pid, 0);
  if (child.pid != 0) {
    ::close(err_pipe[1]);
    child.err = err_pipe[0];
    return;
  }
  // Only async-signal-safe calls from here on.
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err_pipe[1], 2) < 0 ||
      ::chdir(dir.c_str()) != 0) {
    ::_exit(126);
  }
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
  ::signal(SIGXFSZ, launch.ignore_sigxfsz ? SIG_IGN : SIG_DFL);
  const rlimit limit{launch.file_size_limit, launch.file_size_limit};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Waits for the child; returns its exit status, or 128 + the signal that ended it.
int finish(tagChild& child) {
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0) {
  }
  char buffer[4096];
  for (ssize_t got; (got = ::read(child.err, buffer, sizeof buffer)) > 0;) {
    child.err_text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(child.err);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

std::string err_of(const tagChild& child) { return child.err_text; }

// A work directory with the lists and an old output.
struct tagWork {
  tagTempDir dir;
  tagWork() {
    dir.write("classes.csv", kClasses);
    dir.write("entities.csv", kEntities);
    dir.write("out.csv", kOld);
  }
};

TEST(LodeforgeOutput, TheFileSizeLimitIsAWriteErrorThatKeepsTheOldFile) {
  struct Case {
    const char* name;
    rlim_t limit;
    bool ignore_sigxfsz;
  };
  const Case cases[] = {
      {"no byte allowed, SIGXFSZ at its default", 0, false},
      {"no byte allowed, SIGXFSZ ignored", 0, true},
      {"1000 bytes", 1000, false},
      {"one chunk and a bit", 1'500'000, false},
      {"one chunk and a bit, SIGXFSZ ignored", 1'500'000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagWork work;
    const auto before = snapshot_dir(work.dir.path);
    tagChild child;
    start(child, work.dir.path, {"--seed", "1", "100000", "out.csv"}, {c.limit, c.ignore_sigxfsz});
    EXPECT_EQ(finish(child), 1);
    EXPECT_EQ(err_of(child), "lodeforge: cannot write 'out.csv': File too large\n");
    EXPECT_EQ(snapshot_dir(work.dir.path), before);
  }
}

TEST(LodeforgeOutput, FailedOutputsChangeNoFile) {
  struct Case {
    const char* name;
    std::string output;
    std::string err;
  };
  const Case cases[] = {
      {"a fifo without a reader", "fifo",
       "lodeforge: cannot write 'fifo': no process reads the FIFO\n"},
      {"a full device", "/dev/full",
       "lodeforge: cannot write '/dev/full': No space left on device\n"},
      {"a link to a full device", "full-link",
       "lodeforge: cannot write 'full-link': No space left on device\n"},
      {"a name with control bytes", "none/\033[2J.csv",
       "lodeforge: cannot write 'none/\\033[2J.csv': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagWork work;
    ASSERT_EQ(::mkfifo((work.dir.path / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/full", work.dir.path / "full-link");
    const auto before = snapshot_dir(work.dir.path);
    tagChild child;
    start(child, work.dir.path, {"100000", c.output});
    EXPECT_EQ(finish(child), 1);
    EXPECT_EQ(err_of(child), c.err);
    EXPECT_EQ(snapshot_dir(work.dir.path), before);
  }
}

TEST(LodeforgeOutput, AReadOnlyDirectoryKeepsItsFile) {
  tagWork work;
  fs::create_directory(work.dir.path / "locked");
  work.dir.write("locked/out.csv", kOld);
  tagRunOptions options = run_as_nobody(work.dir);
  ::chmod((work.dir.path / "locked").c_str(), 0555);
  const auto before = snapshot_dir(work.dir.path / "locked");
  options.args = {"1000", "locked/out.csv"};
  const tagRunResult r = run_program(kLodeforge, "", work.dir.path, options);
  if (could_not_run_as_nobody(options, r)) GTEST_SKIP() << "cannot run as nobody from here";
  EXPECT_EQ(r.err, "lodeforge: cannot write 'locked/out.csv': Permission denied\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(snapshot_dir(work.dir.path / "locked"), before);
}

// Waits until the child has written a few mebibytes to a file in dir that it holds open (its
// temporary file, named or not), as its open descriptors show; false when that does not come
// within a minute.
bool wait_for_output(const tagChild& child, const fs::path& dir) {
  const fs::path descriptors = "/proc/" + std::to_string(child.pid) + "/fd";
  const std::string inside = fs::canonical(dir).string() + "/";
  for (int wait = 0; wait < 6000; ++wait) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
      std::error_code gone;
      const fs::path file = fs::read_symlink(entry.path(), gone);
      if (!gone && file.string().starts_with(inside) &&
          fs::file_size(entry.path(), gone) > (4u << 20) && !gone) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The run is stopped once its temporary file holds a few mebibytes of a large dataset. The
// handled signals remove a named temporary file; SIGKILL, which no handler sees, leaves none
// either, as the file has no name until the run ends (where the file system allows it, as the
// test directory's does).
TEST(LodeforgeOutput, ASignalPartWayThroughRemovesTheTemporaryFile) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal_number));
    tagWork work;
    if (signal_number == SIGKILL) {
      const int unnamed = ::open(work.dir.path.c_str(), O_TMPFILE | O_WRONLY, 0600);
      if (unnamed < 0) GTEST_SKIP() << "the test directory's file system has no O_TMPFILE";
      ::close(unnamed);
    }
    const auto before = snapshot_dir(work.dir.path);
    tagChild child;
    start(child, work.dir.path, {"100000000", "out.csv"});
    EXPECT_TRUE(wait_for_output(child, work.dir.path));
    ::kill(child.pid, signal_number);
    EXPECT_EQ(finish(child), 128 + signal_number);
    EXPECT_EQ(snapshot_dir(work.dir.path), before);
  }
}

// Replaced by root, a file of another user keeps its owner, its group and its mode; so does a
// file of root's replaced for the same group.
TEST(LodeforgeOutput, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  struct tagOwner {
    uid_t uid;
    gid_t gid;
    mode_t mode;
  };
  for (const tagOwner owner :
       {tagOwner{4321, 8765, 0640}, tagOwner{0, 8765, 06755}, tagOwner{65534, 0, 0600}}) {
    SCOPED_TRACE(std::to_string(owner.uid) + ":" + std::to_string(owner.gid));
    tagWork work;
    const std::string out = (work.dir.path / "out.csv").string();
    ASSERT_EQ(::chown(out.c_str(), owner.uid, owner.gid), 0);
    ASSERT_EQ(::chmod(out.c_str(), owner.mode), 0);
    tagChild child;
    start(child, work.dir.path, {"--seed", "3", "10", "out.csv"});
    EXPECT_EQ(finish(child), 0) << err_of(child);
    struct stat info {};
    ASSERT_EQ(::stat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner.uid);
    EXPECT_EQ(info.st_gid, owner.gid);
    EXPECT_EQ(info.st_mode & 07777, owner.mode);
    EXPECT_NE(work.dir.read("out.csv"), kOld);
  }
}

TEST(LodeforgeOutput, AReplacedFileKeepsItsModeAndALinkStaysALink) {
  tagWork work;
  ::chmod((work.dir.path / "out.csv").c_str(), 0604);
  fs::create_directory(work.dir.path / "data");
  work.dir.write("data/target.csv", kOld);
  fs::create_symlink("data/target.csv", work.dir.path / "link.csv");
  for (const char* output : {"out.csv", "link.csv"}) {
    tagChild child;
    start(child, work.dir.path, {"--seed", "3", "10", output});
    EXPECT_EQ(finish(child), 0) << err_of(child);
  }
  struct stat info {};
  ASSERT_EQ(::stat((work.dir.path / "out.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_TRUE(fs::is_symlink(work.dir.path / "link.csv"));
  EXPECT_EQ(fs::read_symlink(work.dir.path / "link.csv"), "data/target.csv");
  EXPECT_EQ(work.dir.read("data/target.csv"), work.dir.read("out.csv"));
  EXPECT_EQ(snapshot_dir(work.dir.path / "data").size(), 1u);
  EXPECT_EQ(snapshot_dir(work.dir.path).size(), 5u);
}

}  // namespace
