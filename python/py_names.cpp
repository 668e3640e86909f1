#include "python/py_names.h"

namespace py = pybind11;

std::string_view py_name_bytes(PyObject* name, std::string& scratch) {
  Py_ssize_t size = 0;
  // The UTF-8 form is kept by the str itself, so most names cost no copy.
  if (const char* utf8 = PyUnicode_AsUTF8AndSize(name, &size); utf8 != nullptr) {
    return {utf8, static_cast<std::size_t>(size)};
  }
  if (!PyUnicode_Check(name)) throw py::error_already_set();
  // A str with lone surrogates: the bytes that a file's name or line held.
  PyErr_Clear();
  const py::object encoded = py::reinterpret_steal<py::object>(
      PyUnicode_AsEncodedString(name, "utf-8", "surrogateescape"));
  if (!encoded) throw py::error_already_set();
  scratch.assign(PyBytes_AS_STRING(encoded.ptr()),
                 static_cast<std::size_t>(PyBytes_GET_SIZE(encoded.ptr())));
  return scratch;
}

py::str py_name_str(std::string_view bytes) {
  PyObject* text =
      PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}
