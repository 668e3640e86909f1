#ifndef LODE_COMMON_STATUS_H_
#define LODE_COMMON_STATUS_H_

#include <string>
#include <string_view>

// What kind of failure a status is: callers switch on this, never on the message.
enum class StatusKind {
  ok,       // not a failure
  io,       // a file, pipe, device or standard stream that cannot be opened, read or written
  corrupt,  // input that does not read as its format says: corrupt or truncated compressed data,
            // bad CSV quoting, a bad list entry, a missing column ...
  memory,   // memory ran out, or a need known beforehand is more than the process can have
  usage,    // a bad option, argument or answer from the user
  refused,  // a request this program does not take (e.g. lodeminer-mpi given standard input,
            // compressed data or order lines)
  stopped,  // the run was stopped on request (the stop flag; Ctrl-C in Python)
  peer,     // another rank of an MPI job failed or did not answer
};

// The outcome of a step that can fail on outside input: ok, or the kind of failure and the
// message that the program prints after its own name ("cannot read 'data.csv': No such file or
// directory"). The message is for people; what a caller does about a failure follows its kind.
struct [[nodiscard]] tagStatus {
  bool ok = true;
  StatusKind kind = StatusKind::ok;
  std::string message;
  // The errno value the system gave for a failure of kind io, when it gave one (0 otherwise), so
  // that a binding can raise the error of its cause.
  int system_error = 0;
};

// The message of a step that ran out of memory, as the programs print it.
inline constexpr std::string_view kOutOfMemory = "out of memory";

// The message of a run that its stop flag ended.
inline constexpr std::string_view kStopped = "the run was stopped";

// Returns a successful status.
[[nodiscard]] tagStatus status_ok();

// Returns a failed status of kind with message as it stands. REQUIRES: kind != StatusKind::ok.
[[nodiscard]] tagStatus status_error(StatusKind kind, std::string message);

// Returns the failure of kind memory with message kOutOfMemory.
[[nodiscard]] tagStatus status_out_of_memory();

// Returns the failure of kind stopped with message kStopped.
[[nodiscard]] tagStatus status_stopped();

// Returns "cannot <verb> '<name>': <reason>", the name escaped for a terminal (display_name.h),
// of kind io. verb is "read" or "write".
[[nodiscard]] tagStatus status_io_error(std::string_view verb, std::string_view name,
                                        std::string_view reason);

// The same message of another kind, for a file that could be read but whose data is not what it
// should be ("cannot read 'x.gz': corrupt gzip data", corrupt) or that memory ran out on
// ("cannot read 'x.gz': out of memory", memory). REQUIRES: kind != StatusKind::ok.
[[nodiscard]] tagStatus status_io_error(StatusKind kind, std::string_view verb,
                                        std::string_view name, std::string_view reason);

// The same with the system's text for errno value error as the reason, of kind io, error kept as
// system_error.
[[nodiscard]] tagStatus status_io_errno(std::string_view verb, std::string_view name, int error);

// Returns "<context>: <the system's text for errno value error>", of kind io, for a failure on
// something that has no file name ("cannot write standard output: No space left on device"),
// error kept as system_error.
[[nodiscard]] tagStatus status_errno(std::string_view context, int error);

#endif  // LODE_COMMON_STATUS_H_
