#ifndef LODE_PYTHON_PY_NAMES_H_
#define LODE_PYTHON_PY_NAMES_H_

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

// Names cross between Python's str and the miner's bytes as the file system's names do on
// Linux: UTF-8, with bytes that are not UTF-8 kept as lone surrogates (the "surrogateescape"
// handler), so that every name read from a file comes back to the same bytes.

// Returns the bytes of name. Throws pybind11::error_already_set when it is no str.
// REQUIRES: the GIL is held.
std::string_view py_name_bytes(PyObject* name, std::string& scratch);

// Returns bytes as a str. REQUIRES: the GIL is held.
pybind11::str py_name_str(std::string_view bytes);

#endif  // LODE_PYTHON_PY_NAMES_H_
