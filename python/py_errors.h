#ifndef LODE_PYTHON_PY_ERRORS_H_
#define LODE_PYTHON_PY_ERRORS_H_

#include <string>

#include "common/status.h"

// The module's failures as the Python exceptions a Python user expects. Each throws
// pybind11::error_already_set with the exception set. REQUIRE: the GIL is held.

// Raises ValueError "embedded null byte", as Python's open() does, when path holds a NUL byte:
// the system would take the path to end there and name another file. Returns otherwise.
void raise_if_nul(const std::string& path);

// Raises what raise_if_nul raises, then the OSError subclass of errno value error
// (FileNotFoundError, PermissionError, IsADirectoryError, ...) for the file path, with errno and
// filename set, when the file cannot be opened for reading; returns otherwise. "-" (standard
// input) is not checked.
void raise_if_unreadable(const std::string& path);

// Raises OSError for failure, a failed status of a step that read or wrote path, with its message
// (the program's text) as its strerror, its system_error as its errno (so that the exception is
// the subclass of its cause, IsADirectoryError, PermissionError, ...) or EIO where it has none,
// and path as its filename: also for data of the file that is corrupt, as it is the file that
// cannot be read. Raises MemoryError with the message instead for a failure of kind memory.
[[noreturn]] void raise_file_failure(const std::string& path, const tagStatus& failure);

#endif  // LODE_PYTHON_PY_ERRORS_H_
