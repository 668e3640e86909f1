# The package's errors and warnings as R conditions. An error's class names the kind of failure,
# as the program's status does: lodeminer_file_error (a file that cannot be read or written; its
# path is in the condition), lodeminer_corrupt_error (data that does not read as its format
# says), lodeminer_memory_error, lodeminer_usage_error (an argument of the wrong type or out of
# its range), each also a lodeminer_error; warnings are of class lodeminer_warning.

# Signals error, a list(kind, message, path) from the C++ side, as an error of call.
signal_failure <- function(error, call) {
  path <- if (is.na(error$path)) NULL else error$path
  stop(structure(
    class = c(paste0("lodeminer_", error$kind, "_error"), "lodeminer_error", "error", "condition"),
    list(message = error$message, call = call, path = path)
  ))
}

# Signals a usage error of call with message.
usage_error <- function(message, call) {
  signal_failure(list(kind = "usage", message = message, path = NA_character_), call)
}

# Signals each of messages as a warning of call.
signal_warnings <- function(messages, call) {
  for (message in messages) {
    warning(structure(
      class = c("lodeminer_warning", "warning", "condition"),
      list(message = message, call = call)
    ))
  }
}

# What value shows as in a message: a single logical, number or string as itself (a string in
# quotes, as the program quotes names), anything else by what it is.
shown <- function(value) {
  if (is.null(value)) {
    return("NULL")
  }
  if (is.data.frame(value)) {
    return("a data frame")
  }
  if (is.factor(value)) {
    return("a factor")
  }
  if (is.atomic(value) && length(value) == 1) {
    return(if (is.character(value) && !is.na(value)) sprintf("'%s'", value) else format(value))
  }
  if (is.atomic(value)) {
    return(sprintf("a %s vector of length %d", class(value)[1], length(value)))
  }
  if (is.function(value)) {
    return("a function")
  }
  sprintf("a %s", class(value)[1])
}

# Whether value is one whole number from least to most.
is_whole_number <- function(value, least, most) {
  is.numeric(value) && !is.factor(value) && length(value) == 1 && !is.na(value) &&
    value == round(value) && value >= least && value <= most
}
