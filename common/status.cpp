/*
 * Composes failure messages as text without a final newline and passes them all through one
 * function that marks the status as failed.
 */
#include "common/status.h"

#include <cstring>
#include <utility>

#include "common/display_name.h"

// Empty braces keep the member defaults: ok true, message empty.
tagStatus status_ok() { return {}; }

tagStatus status_error(std::string message) { return {false, std::move(message)}; }

tagStatus status_io_error(std::string_view verb, std::string_view name, std::string_view reason) {
  std::string message = "cannot ";
  message.append(verb).append(" ").append(quoted_name(name)).append(": ").append(reason);
  return status_error(std::move(message));
}

tagStatus status_io_errno(std::string_view verb, std::string_view name, int error) {
  // A later strerror call may overwrite this text, so it is copied into the message before
  // returning.
  return status_io_error(verb, name, std::strerror(error));
}

tagStatus status_errno(std::string_view context, int error) {
  std::string message(context);
  message.append(": ").append(std::strerror(error));
  return status_error(std::move(message));
}
