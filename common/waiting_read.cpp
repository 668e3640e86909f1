/*
 * Waits for bytes in poll() and builds reads on that wait. read_waiting tries read() first and
 * calls wait_readable when no bytes are there, but for a shared stream that can be ended it waits
 * before each read. The WaitEnd goes on to read_status, which takes the reason for a failure from
 * errno, so nothing may change errno in between.
 */
#include "common/waiting_read.h"

#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

WaitEnd wait_readable(int fd, int wake, const std::atomic<bool>* stop,
                      std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const bool bounded = timeout.count() >= 0;
  const Clock::time_point deadline = bounded ? Clock::now() + timeout : Clock::time_point::max();
  pollfd wanted[2] = {{.fd = fd, .events = POLLIN, .revents = 0},
                      {.fd = wake, .events = POLLIN, .revents = 0}};
  const nfds_t count = wake >= 0 ? 2 : 1;
  for (;;) {
    if (stop_asked(stop)) return WaitEnd::stopped;
    // Without a stop flag or a timeout the wait is one poll() without an end of its own.
    std::int64_t period = -1;
    if (bounded) {
      // Rounded up, since 0.4 ms left cut to 0 would make poll() spin until the deadline. The
      // floor of 0 keeps a passed deadline from turning negative, which poll() takes as no
      // timeout.
      period = std::max<std::int64_t>(
          0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
    }
    if (stop != nullptr) {
      const std::int64_t check = kStopCheckPeriod.count();
      // With a stop flag, a 250 ms timeout is waited out in slices of about 100, 100 and 50 ms.
      period = period < 0 ? check : std::min(period, check);
    }
    const int ready =
        ::poll(wanted, count,
               static_cast<int>(std::min<std::int64_t>(period, std::numeric_limits<int>::max())));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return WaitEnd::failed;
    }
    // A reader that goes away ends the wait even when bytes have come meanwhile.
    if (ready > 0 && count == 2 && wanted[1].revents != 0) return WaitEnd::woken;
    if (ready > 0) return WaitEnd::ready;
    // A poll() that found nothing may have ended only its slice, so the deadline decides.
    if (bounded && Clock::now() >= deadline) return WaitEnd::timed_out;
  }
}

WaitEnd read_waiting(int fd, const tagReadWait& wait, char* data, std::size_t size,
                     std::size_t& got) {
  got = 0;
  const bool can_end = wait.wake >= 0 || wait.stop != nullptr;
  for (;;) {
    if (stop_asked(wait.stop)) return WaitEnd::stopped;
    if (wait.shared_stream && can_end) {
      if (const WaitEnd end = wait_readable(fd, wait.wake, wait.stop); end != WaitEnd::ready) {
        return end;
      }
    }
    const ssize_t count = ::read(fd, data, size);
    if (count >= 0) {
      // A count of 0 is the end of the data and is also returned as ready.
      got = static_cast<std::size_t>(count);
      return WaitEnd::ready;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return WaitEnd::failed;
    if (const WaitEnd end = wait_readable(fd, wait.wake, wait.stop); end != WaitEnd::ready) {
      return end;
    }
  }
}

tagStatus read_status(WaitEnd end, std::string_view name) {
  switch (end) {
    case WaitEnd::ready:
      return status_ok();
    case WaitEnd::stopped:
      return status_stopped();
    case WaitEnd::woken:
      return status_io_error("read", name, "reader gone");
    case WaitEnd::timed_out:
      return status_io_errno("read", name, ETIMEDOUT);
    case WaitEnd::failed:
      break;
  }
  return status_io_errno("read", name, errno);
}

bool is_named_fifo(int fd, const struct stat& info) {
  struct statfs where {};
  // f_type counts only when fstatfs() succeeded; if it fails, the answer is false.
  return S_ISFIFO(info.st_mode) && ::fstatfs(fd, &where) == 0 && where.f_type != PIPEFS_MAGIC;
}
