#ifndef LODE_COMMON_STATUS_H_
#define LODE_COMMON_STATUS_H_

#include <string>
#include <string_view>

// The outcome of a step that can fail on outside input: ok, or the message that the program
// prints after its own name ("cannot read 'data.csv': No such file or directory").
struct [[nodiscard]] tagStatus {
  bool ok = true;
  std::string message;
};

// Returns a successful status.
[[nodiscard]] tagStatus status_ok();

// Returns a failed status with message as it stands.
[[nodiscard]] tagStatus status_error(std::string message);

// Returns "cannot <verb> '<name>': <reason>", the name escaped for a terminal (display_name.h).
// verb is "read" or "write".
[[nodiscard]] tagStatus status_io_error(std::string_view verb, std::string_view name,
                                        std::string_view reason);

// The same with the system's text for errno value error as the reason.
[[nodiscard]] tagStatus status_io_errno(std::string_view verb, std::string_view name, int error);

// Returns "<context>: <the system's text for errno value error>", for a failure on something
// that has no file name ("cannot write standard output: No space left on device").
[[nodiscard]] tagStatus status_errno(std::string_view context, int error);

#endif  // LODE_COMMON_STATUS_H_
