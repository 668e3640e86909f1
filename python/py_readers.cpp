#include "python/py_readers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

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

}  // namespace

void refuse_compressed(std::span<const char> head) {
  const ARL::DatasetCodec codec = ARL::dataset_codec_of(head);
  if (codec == ARL::DatasetCodec::plain) return;
  throw py::value_error(std::string("the data is ") + ARL::dataset_codec_name(codec) +
                        " data: give mine() the file's path, which it decompresses, or a "
                        "file object that decompresses it (gzip.open)");
}

ARL::BlockReader bytes_block_reader(std::string_view data) {
  return [data, offset = std::size_t{0}](std::span<char> buffer, std::size_t& got) mutable {
    got = std::min(buffer.size(), data.size() - offset);
    std::memcpy(buffer.data(), data.data() + offset, got);
    offset += got;
    return status_ok();
  };
}

ARL::BlockReader file_block_reader(PyObject* file, tagPyReading& reading) {
  return [file, &reading, first = true](std::span<char> buffer, std::size_t& got) mutable {
    got = 0;
    return with_python(reading, [&] {
      const py::object read = py::reinterpret_borrow<py::object>(file).attr("read");
      while (got < buffer.size()) {
        const py::object block = read(buffer.size() - got);
        if (block.is_none()) throw py::value_error("read() gave None: the file is non-blocking");
        if (PyUnicode_Check(block.ptr())) {
          throw py::type_error("the file object gives str: open the file in binary mode ('rb')");
        }
        const py::buffer_info bytes = py::buffer(block).request();
        const auto size = static_cast<std::size_t>(bytes.size * bytes.itemsize);
        if (size == 0) break;
        if (size > buffer.size() - got) throw py::value_error("read(n) gave more than n bytes");
        std::memcpy(buffer.data() + got, bytes.ptr, size);
        got += size;
      }
      if (first) refuse_compressed(buffer.first(got));
      first = false;
    });
  };
}

ARL::TransactionReader iterable_reader(PyObject* transactions, tagPyReading& reading) {
  return [transactions, &reading, scratch = std::string()](std::size_t max_transactions,
                                                           ARL::tagSplitItems& batch) mutable {
    return with_python(reading, [&] {
      for (std::size_t i = 0; i < max_transactions; ++i) {
        const py::object transaction = py::reinterpret_steal<py::object>(PyIter_Next(transactions));
        if (!transaction) {
          if (PyErr_Occurred() != nullptr) throw py::error_already_set();
          return;
        }
        add_transaction(transaction.ptr(), batch, scratch);
      }
    });
  };
}
