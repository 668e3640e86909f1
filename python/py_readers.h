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

// The failed status of a reading that Python raised in (kPythonRaised).
tagStatus python_raised();

// Runs step, the GIL held; a Python exception it throws is kept in reading. Returns whether step
// returned.
template <typename Step>
bool keep_python_error(tagPyReading& reading, Step step) {
  try {
    step();
  } catch (pybind11::error_already_set& error) {
    reading.error.emplace(std::move(error));
    return false;
  } catch (const pybind11::builtin_exception& error) {
    error.set_error();
    reading.error.emplace();
    return false;
  }
  return true;
}

// Runs step on the thread of mine() with the GIL held (call_in_python); a Python exception it
// throws is kept in reading and ends the run's reading with python_raised(). Once Ctrl-C was
// seen there, step is not run and the reading ends with status_stopped().
template <typename Step>
tagStatus with_python(tagPyReading& reading, Step step) {
  bool returned = false;
  const bool made =
      call_in_python(reading.caller, [&] { returned = keep_python_error(reading, step); });
  if (!made) return status_stopped();
  return returned ? status_ok() : python_raised();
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
// compressed a ValueError (refuse_compressed). The file is read on the thread of mine(), a
// block of kPyReadSize bytes at a time, from the run's first read on and kPiecesAhead blocks
// ahead of the run at most (reading.caller.ahead, which this sets up).
// REQUIRES: the GIL is held; the run has no other reader that reads ahead.
ARL::BlockReader file_block_reader(PyObject* file, tagPyReading& reading);

// Returns a reader of the iterator transactions, each of whose values is an iterable of str (a
// str itself is refused: its characters are no items); items are taken as py_name_bytes gives
// them. transactions must outlive the run; it is consumed as the run reads, on the thread of
// mine(), a batch of the run's size at a time, from the run's first read on and kPiecesAhead
// batches ahead of the run at most (reading.caller.ahead, which this sets up). The run asks for the
// same number of transactions each time. REQUIRES: the GIL is held; the run has no other reader
// that reads ahead.
ARL::TransactionReader iterable_reader(PyObject* transactions, tagPyReading& reading);

// The pieces that a reader of a Python object makes ahead of the run: the one the run takes
// next and one more, so that the run seldom waits for the thread of mine() to wake up.
inline constexpr std::size_t kPiecesAhead = 2;

// The bytes a file object's read is asked for at a time: the run's blocks.
inline constexpr std::size_t kPyReadSize = std::size_t{1} << 20;

#endif  // LODE_PYTHON_PY_READERS_H_
