/*
 * Raises Python exceptions about file paths: raise_if_unreadable tries the path with system calls
 * and passes their errno to raise_errno, while raise_file_failure builds its exception from a
 * status that has already failed.
 */
#include "python/py_errors.h"

#include <fcntl.h>
#include <pybind11/pybind11.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace py = pybind11;

namespace {

// PyErr_SetFromErrnoWithFilename reads the errno of the moment and picks the OSError subclass by
// it, so the value passed in is put back first.
[[noreturn]] void raise_errno(int error, const std::string& path) {
  errno = error;
  PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
  throw py::error_already_set();
}

}  // namespace

void raise_if_nul(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
}

void raise_if_unreadable(const std::string& path) {
  raise_if_nul(path);
  if (path == "-") return;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) raise_errno(errno, path);
  // Opening a directory read-only succeeds on Linux, so the open below would let it through.
  if (S_ISDIR(info.st_mode)) raise_errno(EISDIR, path);
  // A FIFO's writer would take an open here for its reader and fail once it closed again.
  if (!S_ISREG(info.st_mode)) {
    // AT_EACCESS checks with the effective user and group, as an open does; without it the real
    // ones would count.
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) raise_errno(errno, path);
    return;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raise_errno(errno, path);
  ::close(fd);
}

void raise_file_failure(const std::string& path, const tagStatus& failure) {
  if (failure.kind == StatusKind::memory) {
    PyErr_SetString(PyExc_MemoryError, failure.message.c_str());
    throw py::error_already_set();
  }
  const py::object name = py::reinterpret_steal<py::object>(
      PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size())));
  if (!name) throw py::error_already_set();
  const py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
      failure.system_error != 0 ? failure.system_error : EIO, failure.message, name);
  // OSError() gives the subclass of the errno value, which the error is set as.
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}
