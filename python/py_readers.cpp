#include "python/py_readers.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "miner/input/dataset_source.h"
#include "python/py_names.h"

namespace py = pybind11;

namespace {

// Appends the items of the iterable transaction to batch and ends it there.
void add_transaction(PyObject* transaction, ARL::tagSplitItems& batch, std::string& scratch) {
  if (PyUnicode_Check(transaction) || PyBytes_Check(transaction)) {
    throw py::type_error(std::string("a transaction must be an iterable of str, not a ") +
                         Py_TYPE(transaction)->tp_name);
  }
  const py::object items = py::reinterpret_steal<py::object>(
      PySequence_Fast(transaction, "a transaction must be an iterable of str"));
  if (!items) throw py::error_already_set();
  const Py_ssize_t count = PySequence_Fast_GET_SIZE(items.ptr());
  PyObject** values = PySequence_Fast_ITEMS(items.ptr());
  for (Py_ssize_t i = 0; i < count; ++i) {
    if (!PyUnicode_Check(values[i])) {
      throw py::type_error(std::string("an item must be a str, not ") +
                           Py_TYPE(values[i])->tp_name);
    }
    ARL::split_add_item(batch, py_name_bytes(values[i], scratch));
  }
  ARL::split_end_transaction(batch);
}

// Pieces (blocks of a file object, batches of transactions) that the thread of mine() makes
// ahead of the run's reading, kPiecesAhead at most; guarded by the caller's mutex.
template <typename Piece>
struct tagPiecesAhead {
  explicit tagPiecesAhead(tagPyReading& reading_of) : reading(reading_of) {}
  tagPyReading& reading;
  std::deque<Piece> ready;
  // The run has asked for its first piece: nothing is read before, so that a run that fails
  // first (its class list) leaves the Python object as it was.
  bool asked = false;
  // Pieces the reading is done with, released by the thread of mine(): a Python object's
  // reference is let go only with the GIL.
  std::vector<Piece> spent;
  // The last piece has been made.
  bool ended = false;
  // Making a piece failed: Python raised (reading.error), or thrown holds what was thrown.
  bool failed = false;
  std::exception_ptr thrown;
};

template <typename Piece>
bool wants_piece(const tagPiecesAhead<Piece>& ahead) {
  return ahead.asked && !ahead.ended && !ahead.failed && ahead.ready.size() < kPiecesAhead;
}

// Releases the pieces the reading is done with. REQUIRES: the GIL is held.
template <typename Piece>
void release_spent(tagPiecesAhead<Piece>& ahead) {
  std::vector<Piece> spent;
  {
    const std::lock_guard lock(ahead.reading.caller.mutex);
    spent.swap(ahead.spent);
  }
}

// Makes the next piece with make(piece, last), which sets last on the last one, and hands it
// over; a failure is kept for the reading, which meets it after the pieces made before it.
// REQUIRES: the GIL is held.
template <typename Piece, typename Make>
void make_piece(tagPiecesAhead<Piece>& ahead, Make make) {
  release_spent(ahead);
  Piece piece{};
  bool last = false;
  bool made = false;
  std::exception_ptr thrown;
  try {
    made = keep_python_error(ahead.reading, [&] { make(piece, last); });
  } catch (...) {
    thrown = std::current_exception();
  }
  const std::lock_guard lock(ahead.reading.caller.mutex);
  if (made) {
    ahead.ready.push_back(std::move(piece));
    ahead.ended = last;
  } else {
    ahead.failed = true;
    ahead.thrown = thrown;
  }
}

// Takes the next piece made ahead into piece, waiting for it, and leaves the piece held before
// to be released. Fails with status_stopped() once Ctrl-C was seen, and with the failure of
// making it (python_raised(), or what was thrown, rethrown) once the pieces before it are taken.
// Called from the run's reading, one thread at a time.
template <typename Piece>
tagStatus take_piece(tagPiecesAhead<Piece>& ahead, Piece& piece) {
  tagPyCaller& caller = ahead.reading.caller;
  {
    std::unique_lock lock(caller.mutex);
    ahead.asked = true;
    if (!wait_for_ahead(caller, lock, [&] { return !ahead.ready.empty() || ahead.failed; })) {
      return status_stopped();
    }
    if (ahead.ready.empty()) {
      if (ahead.thrown) std::rethrow_exception(ahead.thrown);
      return python_raised();
    }
    Piece taken = std::move(ahead.ready.front());
    ahead.ready.pop_front();
    ahead.spent.push_back(std::exchange(piece, std::move(taken)));
  }
  // There is room for one more.
  caller.changed.notify_all();
  return status_ok();
}

// A binary file object read ahead: bytes objects of up to kPyReadSize bytes, an empty one at
// the end.
struct tagFileAhead {
  tagFileAhead(PyObject* file_of, tagPyReading& reading) : file(file_of), pieces(reading) {}
  PyObject* file;
  tagPiecesAhead<py::object> pieces;
  // The first bytes, kept until they tell whether the data is compressed.
  std::string head;
  bool head_checked = false;
  // The reading's side: the bytes it copies from and how far it has got, and whether they were
  // the end.
  py::object current;
  std::size_t taken = 0;
  bool at_end = false;
};

// Reads the next bytes of the file into a piece. REQUIRES: the GIL is held.
void fill_file(tagFileAhead& ahead) {
  make_piece(ahead.pieces, [&](py::object& chunk, bool& last) {
    chunk = py::reinterpret_borrow<py::object>(ahead.file).attr("read")(kPyReadSize);
    if (chunk.is_none()) throw py::value_error("read() gave None: the file is non-blocking");
    if (PyUnicode_Check(chunk.ptr())) {
      throw py::type_error("the file object gives str: open the file in binary mode ('rb')");
    }
    if (!PyBytes_Check(chunk.ptr())) {
      // Any object with the buffer protocol (a bytearray, a memoryview) is taken as bytes.
      const py::buffer_info bytes = py::buffer(chunk).request();
      const auto size = static_cast<std::size_t>(bytes.size * bytes.itemsize);
      chunk = py::bytes(static_cast<const char*>(bytes.ptr), size);
    }
    const auto size = static_cast<std::size_t>(PyBytes_GET_SIZE(chunk.ptr()));
    if (size > kPyReadSize) throw py::value_error("read(n) gave more than n bytes");
    last = size == 0;
    if (!ahead.head_checked) {
      const std::size_t wanted = ARL::kCodecMagicSize - ahead.head.size();
      ahead.head.append(PyBytes_AS_STRING(chunk.ptr()), std::min(size, wanted));
      if (last || ahead.head.size() == ARL::kCodecMagicSize) {
        ahead.head_checked = true;
        refuse_compressed(ahead.head);
      }
    }
  });
}

// The run's block reader of a file read ahead. The bytes objects taken are read without the
// GIL: they cannot change, and their references are let go by the thread of mine() alone.
tagStatus read_file_block(tagFileAhead& ahead, std::span<char> buffer, std::size_t& got) {
  got = 0;
  while (got < buffer.size() && !ahead.at_end) {
    const std::size_t size =
        ahead.current ? static_cast<std::size_t>(PyBytes_GET_SIZE(ahead.current.ptr())) : 0;
    if (ahead.taken == size) {
      if (tagStatus status = take_piece(ahead.pieces, ahead.current); !status.ok) {
        got = 0;
        return status;
      }
      ahead.taken = 0;
      ahead.at_end = PyBytes_GET_SIZE(ahead.current.ptr()) == 0;
      continue;
    }
    const std::size_t count = std::min(buffer.size() - got, size - ahead.taken);
    std::memcpy(buffer.data() + got, PyBytes_AS_STRING(ahead.current.ptr()) + ahead.taken, count);
    got += count;
    ahead.taken += count;
  }
  return status_ok();
}

// An iterator of transactions read ahead, a batch of the run's size at a time.
struct tagBatchesAhead {
  tagBatchesAhead(PyObject* transactions_of, tagPyReading& reading)
      : transactions(transactions_of), pieces(reading) {}
  PyObject* transactions;
  tagPiecesAhead<ARL::tagSplitItems> pieces;
  // The transactions the run asks for at a time, told by its first ask; guarded by the
  // caller's mutex, and read by the thread of mine() only once the run has asked.
  std::size_t batch_size = 0;
  std::string scratch;
  // The reading's side: it has taken the last batch.
  bool at_end = false;
};

// Reads the next batch of transactions into a piece. REQUIRES: the GIL is held.
void fill_batch(tagBatchesAhead& ahead) {
  make_piece(ahead.pieces, [&](ARL::tagSplitItems& batch, bool& last) {
    for (std::size_t i = 0; i < ahead.batch_size; ++i) {
      const py::object transaction =
          py::reinterpret_steal<py::object>(PyIter_Next(ahead.transactions));
      if (!transaction) {
        if (PyErr_Occurred() != nullptr) throw py::error_already_set();
        last = true;
        return;
      }
      add_transaction(transaction.ptr(), batch, ahead.scratch);
    }
  });
}

// The run's transaction reader of an iterator read ahead.
tagStatus read_batch(tagBatchesAhead& ahead, std::size_t max_transactions,
                     ARL::tagSplitItems& batch) {
  if (ahead.at_end) return status_ok();
  {
    const std::lock_guard lock(ahead.pieces.reading.caller.mutex);
    assert(ahead.batch_size == 0 || ahead.batch_size == max_transactions);
    ahead.batch_size = max_transactions;
  }
  if (tagStatus status = take_piece(ahead.pieces, batch); !status.ok) return status;
  ahead.at_end = batch.transaction_count() < max_transactions;
  return status_ok();
}

}  // namespace

tagStatus python_raised() { return status_error(StatusKind::io, std::string(kPythonRaised)); }

void refuse_compressed(std::span<const char> head) {
  const ARL::DatasetCodec codec = ARL::dataset_codec_of(head);
  if (codec == ARL::DatasetCodec::plain) return;
  throw py::value_error(std::string("the data is ") + ARL::dataset_codec_name(codec) +
                        " data: give mine() the file's path, which it decompresses, or a "
                        "file object that decompresses it (gzip.open)");
}

ARL::BlockReader bytes_block_reader(std::string_view data) {
  return [data, offset = std::size_t{0}](std::span<char> buffer, std::size_t& got) mutable {
    // Ten bytes read through a buffer of four come as 4, 4, 2 and then 0.
    got = std::min(buffer.size(), data.size() - offset);
    std::memcpy(buffer.data(), data.data() + offset, got);
    offset += got;
    return status_ok();
  };
}

ARL::BlockReader file_block_reader(PyObject* file, tagPyReading& reading) {
  auto ahead = std::make_shared<tagFileAhead>(file, reading);
  reading.caller.ahead = {.wanted = [ahead] { return wants_piece(ahead->pieces); },
                          .fill = [ahead] { fill_file(*ahead); }};
  return [ahead](std::span<char> buffer, std::size_t& got) {
    return read_file_block(*ahead, buffer, got);
  };
}

ARL::TransactionReader iterable_reader(PyObject* transactions, tagPyReading& reading) {
  auto ahead = std::make_shared<tagBatchesAhead>(transactions, reading);
  reading.caller.ahead = {.wanted = [ahead] { return wants_piece(ahead->pieces); },
                          .fill = [ahead] { fill_batch(*ahead); }};
  return [ahead](std::size_t max_transactions, ARL::tagSplitItems& batch) {
    return read_batch(*ahead, max_transactions, batch);
  };
}
