#ifndef LODE_PYTHON_PY_READERS_H_
#define LODE_PYTHON_PY_READERS_H_

#include <pybind11/pybind11.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "miner/slicing/dataset_readers.h"

// Readers of a dataset that Python objects hold, for the streaming run. A reader that calls
// Python takes the GIL for each block or batch, on whichever thread the run reads on.

// The Python exception that stopped a run, kept to be raised once the run has ended. Touched
// only with the GIL held.
struct tagPyFailure {
  std::optional<pybind11::error_already_set> error;
};

// The message of the failed status, of kind io, that a reader gives when Python raised while the
// data was read (tagPyFailure says what).
inline constexpr std::string_view kPythonRaised = "Python raised an exception";

// Runs step with the GIL held; a Python exception it throws is kept in failure and ends the
// run's reading with kPythonRaised.
template <typename Step>
tagStatus with_python(tagPyFailure& failure, Step step) {
  const pybind11::gil_scoped_acquire acquire;
  try {
    step();
  } catch (pybind11::error_already_set& error) {
    failure.error.emplace(std::move(error));
    return status_error(StatusKind::io, std::string(kPythonRaised));
  } catch (const pybind11::builtin_exception& error) {
    error.set_error();
    failure.error.emplace();
    return status_error(StatusKind::io, std::string(kPythonRaised));
  }
  return status_ok();
}

// Throws ValueError when head, the first bytes of data handed over in memory or by a file object,
// starts as compressed data does (dataset_codec_of): only a path is decompressed, as the program
// decompresses a file. REQUIRES: the GIL is held.
void refuse_compressed(std::span<const char> head);

// Returns a reader of the bytes of a basket file held in data, which must outlive the run; it
// calls no Python.
ARL::BlockReader bytes_block_reader(std::string_view data);

// Returns a reader of the binary file object file (its read method, called until it gives no
// bytes), which must outlive the run. A file that gives str is a TypeError, one whose data starts
// compressed a ValueError (refuse_compressed).
ARL::BlockReader file_block_reader(PyObject* file, tagPyFailure& failure);

// Returns a reader of the iterator transactions, each of whose values is an iterable of str (a
// str itself is refused: its characters are no items); items are taken as py_name_bytes gives
// them. transactions must outlive the run; it is consumed as the run reads.
ARL::TransactionReader iterable_reader(PyObject* transactions, tagPyFailure& failure);

#endif  // LODE_PYTHON_PY_READERS_H_
