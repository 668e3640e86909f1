#ifndef LODE_COMMON_WAITING_READ_H_
#define LODE_COMMON_WAITING_READ_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string_view>

#include "common/status.h"

struct stat;

// Reads of a descriptor whose waits for bytes can be ended from outside: by a stop flag (a run
// asked to stop, Ctrl-C in a binding), which any thread may set, or by a wake descriptor that
// another thread makes readable (a reader that goes away). A pipe, FIFO, socket or terminal may
// keep a read waiting for as long as its writer likes; these waits are made in poll(), so that
// neither needs a signal to end them.

// How often a wait with a stop flag looks at it: the longest a stop waits for a silent stream.
inline constexpr std::chrono::milliseconds kStopCheckPeriod{100};

// What ended a wait or a read.
enum class WaitEnd {
  ready,      // the descriptor can be read without waiting (or the read has read)
  woken,      // the wake descriptor became readable
  stopped,    // the stop flag is set
  timed_out,  // the timeout passed first
  failed,     // poll() or read() failed; errno says why
};

// How a read waits for a descriptor's bytes.
struct tagReadWait {
  // A descriptor whose being readable ends a wait (an eventfd), or -1.
  int wake = -1;
  // The stop flag, or null; once it is true no read starts and a wait ends within
  // kStopCheckPeriod.
  const std::atomic<bool>* stop = nullptr;
  // The descriptor is shared with other processes and may block (standard input): its reads are
  // not made non-blocking, which would change the others' reads too, so each read is preceded by
  // a poll() when a wake descriptor or a stop flag is given. A descriptor of the reader's own is
  // put in O_NONBLOCK mode instead, and polled only once a read finds no bytes.
  bool shared_stream = false;
};

// Returns whether stop is given and set.
inline bool stop_asked(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// Waits until fd can be read without waiting (it has bytes, its end, or an error to report),
// wake (when not -1) is readable, stop (when not null) is true, or timeout has passed (negative:
// no timeout). stop is looked at first and then every kStopCheckPeriod; signals that interrupt
// poll() are waited through. Returns ready, woken, stopped, timed_out, or failed with errno set.
WaitEnd wait_readable(int fd, int wake, const std::atomic<bool>* stop,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

// Reads up to size bytes (size > 0) from fd into data as read(2) does, waiting for bytes as
// wait says, and sets got to their number: at least one unless the data has ended (got 0).
// Returns ready once read, or what ended the wait (woken, stopped; failed with errno set), got 0
// then. A read of a descriptor in O_NONBLOCK mode that finds no bytes waits in wait_readable; a
// regular file is read without a poll. Interrupted reads are made again.
WaitEnd read_waiting(int fd, const tagReadWait& wait, char* data, std::size_t size,
                     std::size_t& got);

// Returns whether fd, of the kind info says, is a FIFO of the file system, whose writer may not
// have come yet, rather than a pipe (which lives in the kernel's pipe file system and has had its
// writer from the start). Opened for reading with O_NONBLOCK, such a FIFO polls as readable only
// once a writer has written to it or has closed it again, so that wait_readable waits for its
// writer as a blocking open would, and can be stopped.
bool is_named_fifo(int fd, const struct stat& info);

// Returns the status of a read of the file called name that end ended: ok for ready,
// status_stopped() for stopped, "cannot read '<name>': reader gone" for woken and the system's
// text for errno for failed (both of kind io).
[[nodiscard]] tagStatus read_status(WaitEnd end, std::string_view name);

#endif  // LODE_COMMON_WAITING_READ_H_
