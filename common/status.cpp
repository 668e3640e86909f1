/*
 * Builds the outcomes that the other code returns. Every failure here is made by status_error, so
 * ok and kind agree, and the two errno forms then add the system's number to the result.
 */
#include "common/status.h"

#include <cassert>
#include <cstring>
#include <utility>

#include "common/display_name.h"

tagStatus status_ok() { return {}; }

tagStatus status_error(StatusKind kind, std::string message) {
  assert(kind != StatusKind::ok);
  // system_error is not named here and so keeps its default of 0, which the errno forms overwrite
  // afterwards.
  return {.ok = false, .kind = kind, .message = std::move(message)};
}

tagStatus status_out_of_memory() {
  return status_error(StatusKind::memory, std::string(kOutOfMemory));
}

tagStatus status_stopped() { return status_error(StatusKind::stopped, std::string(kStopped)); }

tagStatus status_io_error(std::string_view verb, std::string_view name, std::string_view reason) {
  return status_io_error(StatusKind::io, verb, name, reason);
}

tagStatus status_io_error(StatusKind kind, std::string_view verb, std::string_view name,
                          std::string_view reason) {
  std::string message = "cannot ";
  // No quotes are added around the name here, as quoted_name supplies them.
  message.append(verb).append(" ").append(quoted_name(name)).append(": ").append(reason);
  return status_error(kind, std::move(message));
}

tagStatus status_io_errno(std::string_view verb, std::string_view name, int error) {
  tagStatus status = status_io_error(verb, name, std::strerror(error));
  status.system_error = error;
  return status;
}

tagStatus status_errno(std::string_view context, int error) {
  std::string message(context);
  message.append(": ").append(std::strerror(error));
  tagStatus status = status_error(StatusKind::io, std::move(message));
  // Set last, since status_error takes no errno; callers can then tell ENOSPC from EIO without
  // reading the message.
  status.system_error = error;
  return status;
}
