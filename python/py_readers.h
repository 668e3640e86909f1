#ifndef LODE_PYTHON_PY_READERS_H_
#define LODE_PYTHON_PY_READERS_H_

#include <pybind11/pybind11.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "miner/slicing/dataset_readers.h"
#include "python/interruptible.h"

// Readers of a dataset that Python objects hold, for the streaming run. A reader that calls
// Python has each block or batch read on the thread that called mine() (call_in_python), with
// the GIL, whichever thread the run reads on.

// What a run's Python readers share: the thread their calls are made on, and the Python
// exception that stopped the run, kept to be raised once the run has ended (touched only on that
// thread, with the GIL held).
struct tagPyReading {
  tagPyCaller caller;
  std::optional<pybind11::error_already_set> error;
};

// The message of the failed status, of kind io, that a reader gives when Python raised while the
// data was read (tagPyReading says what).
inline constexpr std::string_view kPythonRaised = "Python raised an exception";

// Runs step on the thread of mine() with the GIL held (call_in_python); a Python exception it
// throws is kept in reading and ends the run's reading with kPythonRaised. Once Ctrl-C was seen
// there, step is not run and the reading ends with status_stopped().
template <typename Step>
tagStatus with_python(tagPyReading& reading, Step step) {
  tagStatus status = status_ok();
  const bool made = call_in_python(reading.caller, [&] {
    try {
      step();
    } catch (pybind11::error_already_set& error) {
      reading.error.emplace(std::move(error));
      status = status_error(StatusKind::io, std::string(kPythonRaised));
    } catch (const pybind11::builtin_exception& error) {
      error.set_error();
      reading.error.emplace();
      status = status_error(StatusKind::io, std::string(kPythonRaised));
    }
  });
  return made ? status : status_stopped();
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
ARL::BlockReader file_block_reader(PyObject* file, tagPyReading& reading);

// Returns a reader of the iterator transactions, each of whose values is an iterable of str (a
// str itself is refused: its characters are no items); items are taken as py_name_bytes gives
// them. transactions must outlive the run; it is consumed as the run reads.
ARL::TransactionReader iterable_reader(PyObject* transactions, tagPyReading& reading);

#endif  // LODE_PYTHON_PY_READERS_H_
