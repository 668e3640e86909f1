#include "generator/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace {

// Links are followed at most this deep, as the kernel does.
constexpr int kMaxLinkDepth = 40;

// The temporary file that a signal handler removes; a fixed buffer, since the handler may use
// nothing but async-signal-safe calls.
char temp_for_signals[4096];
volatile std::sig_atomic_t temp_is_set = 0;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temp_and_reraise(int signal_number) {
  if (temp_is_set != 0) ::unlink(temp_for_signals);
  // The handler was installed with SA_RESETHAND, so the signal, delivered again when the handler
  // returns, ends the program with its usual status.
  ::raise(signal_number);
}

// Holds SIGINT, SIGTERM and SIGHUP back while the temporary file's name and its existence could
// disagree for the handler.
struct tagSignalsHeld {
  sigset_t previous{};
  tagSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int s : kCleanupSignals) sigaddset(&held, s);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
  }
  ~tagSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
  tagSignalsHeld(const tagSignalsHeld&) = delete;
  tagSignalsHeld& operator=(const tagSignalsHeld&) = delete;
};

tagStatus cannot_write(const tagOutputFile& file, int error) {
  if (error == 0) error = EIO;
  if (file.is_standard_output) {
    return status_errno("cannot write standard output", error);
  }
  return status_io_errno("write", file.name, error);
}

// Sets target to path with every symbolic link along its last component followed; a dangling
// link gives the path it points to, which the output then creates.
int follow_links(const std::string& path, std::string& target) {
  target = path;
  std::vector<char> buffer(4096);
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    const ssize_t length = ::readlink(target.c_str(), buffer.data(), buffer.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) == buffer.size()) return ENAMETOOLONG;
    const std::string link(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = target.rfind('/');
    target = link.front() == '/' || slash == std::string::npos ? link
                                                               : target.substr(0, slash + 1) + link;
  }
  return ELOOP;
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The directory part of file.target with its slash, empty for a name in the working directory.
std::string target_directory(const tagOutputFile& file) {
  const std::size_t slash = file.target.rfind('/');
  return slash == std::string::npos ? std::string() : file.target.substr(0, slash + 1);
}

// Makes path the temporary file that the signal handler removes; path fits temp_for_signals.
void name_temp_for_signals(tagOutputFile& file, const std::string& path) {
  std::memcpy(temp_for_signals, path.c_str(), path.size() + 1);
  temp_is_set = 1;
  file.temp_path = path;
}

// A hidden name beside the target that no file has yet, for the temporary file: ".lodeforge-"
// and six random letters and digits, as mkostemp makes them.
std::string hidden_name(const tagOutputFile& file, std::mt19937_64& random) {
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = target_directory(file) + ".lodeforge-";
  for (int k = 0; k < 6; ++k) name += kLetters[random() % kLetters.size()];
  return name;
}

// Gives the temporary file the owner and group of the file it replaces, where the process may:
// the owner and the group, else the group alone. A change of owner may clear the set-user-ID and
// set-group-ID bits, so this comes before the permission bits are set.
void keep_owner(int fd, const struct stat* replaced) {
  if (replaced == nullptr) return;
  if (::fchown(fd, replaced->st_uid, replaced->st_gid) == 0) return;
  // Refused too, the file keeps the process's own group. A cast to void would not quiet the
  // unused-result warning that glibc's fortified headers ask GCC for.
  [[maybe_unused]] const int group_kept = ::fchown(fd, static_cast<uid_t>(-1), replaced->st_gid);
}

// Creates the temporary file beside file.target with the given permission bits, and the owner of
// replaced when there is one: an unnamed file where the file system makes one, a hidden one
// otherwise.
int create_temp(tagOutputFile& file, mode_t mode, const struct stat* replaced = nullptr) {
  const std::string directory = target_directory(file);
  std::string temp = directory + ".lodeforge-XXXXXX";
  if (temp.size() >= sizeof temp_for_signals) return ENAMETOOLONG;
  const tagSignalsHeld held;
  // Any refusal (a kernel or file system without O_TMPFILE: EOPNOTSUPP, EISDIR, EINVAL) falls
  // back to the named file, whose own failure is then the one reported.
  int fd =
      ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) {
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    name_temp_for_signals(file, temp);
  }
  file.fd = fd;
  file.replacing = true;
  keep_owner(fd, replaced);
  if (::fchmod(fd, mode) != 0) return errno;
  return 0;
}

// Gives file's unnamed temporary file a fresh hidden name beside the target, through its entry in
// /proc/self/fd, or by the descriptor itself where /proc is not there (AT_EMPTY_PATH, which needs
// the right to read any directory).
int link_unnamed(tagOutputFile& file) {
  // Names only need to differ from run to run; one that is taken is skipped.
  std::mt19937_64 random(
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(::getpid()) << 32));
  const std::string fd_path = "/proc/self/fd/" + std::to_string(file.fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = hidden_name(file, random);
    if (::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        (errno != ENOENT || ::linkat(file.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) != 0)) {
      if (errno == EEXIST) continue;
      return errno;
    }
    name_temp_for_signals(file, name);
    return 0;
  }
  return EEXIST;
}

void forget_temp(tagOutputFile& file) {
  temp_is_set = 0;
  file.replacing = false;
  file.temp_path.clear();
}

int open_directly(tagOutputFile& file) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a reader: without one it fails with
  // ENXIO. Writes then block as usual.
  const int fd = ::open(file.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  file.fd = fd;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

}  // namespace

void gen_handle_output_signals() {
  struct sigaction action {};
  action.sa_handler = remove_temp_and_reraise;
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (const int s : kCleanupSignals) {
    struct sigaction current {};
    // A signal that the caller's parent set to be ignored stays ignored.
    if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

tagStatus gen_open_output(const std::string& path, tagOutputFile& file) {
  file = tagOutputFile{};
  file.name = path;
  if (path.empty()) return cannot_write(file, ENOENT);
  if (const int error = follow_links(path, file.target); error != 0) {
    return cannot_write(file, error);
  }
  struct stat info {};
  int error = 0;
  if (::stat(file.target.c_str(), &info) != 0) {
    if (errno != ENOENT) return cannot_write(file, errno);
    error = file.target.back() == '/' ? EISDIR : create_temp(file, new_file_mode());
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    error = open_directly(file);
    if (error == ENXIO && S_ISFIFO(info.st_mode)) {
      return status_io_error("write", path, "no process reads the FIFO");
    }
  } else if (::access(file.target.c_str(), W_OK) != 0) {
    // Replacing a file the user may not write would get round its permissions.
    error = errno;
  } else {
    error = create_temp(file, info.st_mode & 07777, &info);
  }
  if (error == 0) return status_ok();
  gen_discard_output(file);
  return cannot_write(file, error);
}

tagStatus gen_open_standard_output(tagOutputFile& file) {
  file = tagOutputFile{};
  file.is_standard_output = true;
  file.fd = STDOUT_FILENO;
  return status_ok();
}

tagStatus gen_write_output(tagOutputFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return cannot_write(file, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return status_ok();
}

tagStatus gen_commit_output(tagOutputFile& file) {
  if (file.is_standard_output) return status_ok();
  if (file.replacing && file.temp_path.empty()) {
    const tagSignalsHeld held;
    if (const int error = link_unnamed(file); error != 0) {
      gen_discard_output(file);
      return cannot_write(file, error);
    }
  }
  const int fd = file.fd;
  file.fd = -1;
  // close reports what a file system noticed only at the end, a full disk on NFS for one.
  if (::close(fd) != 0) {
    const int error = errno;
    gen_discard_output(file);
    return cannot_write(file, error);
  }
  if (!file.replacing) return status_ok();
  const tagSignalsHeld held;
  if (::rename(file.temp_path.c_str(), file.target.c_str()) != 0) {
    const int error = errno;
    gen_discard_output(file);
    return cannot_write(file, error);
  }
  forget_temp(file);
  return status_ok();
}

void gen_discard_output(tagOutputFile& file) {
  if (file.fd >= 0 && !file.is_standard_output) ::close(file.fd);
  file.fd = -1;
  if (!file.replacing) return;
  const tagSignalsHeld held;
  if (!file.temp_path.empty()) ::unlink(file.temp_path.c_str());
  forget_temp(file);
}
