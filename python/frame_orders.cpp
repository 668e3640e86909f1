#include "python/frame_orders.h"

#include <span>
#include <string>
#include <string_view>

#include "python/py_names.h"

namespace py = pybind11;

namespace {

// Rows between two looks for a signal while the rows are gathered.
constexpr std::size_t kRowsPerSignalCheck = std::size_t{1} << 16;

// The bytes of a key's value: a str's own, or those of its str().
std::string_view key_bytes(PyObject* value, std::string& scratch) {
  if (PyUnicode_Check(value)) return py_name_bytes(value, scratch);
  const py::str text = py::str(py::handle(value));
  scratch = std::string(py_name_bytes(text.ptr(), scratch));
  return scratch;
}

// Returns the number from 1 of row in the frame as it was given.
std::uint64_t row_number(const tagFrameColumns& columns, std::size_t row) {
  if (columns.row_numbers == nullptr) return row + 1;
  return PyLong_AsUnsignedLongLong(
      PyList_GET_ITEM(columns.row_numbers, static_cast<Py_ssize_t>(row)));
}

// The bytes of a name in the column of that name, at row: a str's own, for a str is what an
// iterable of transactions takes too. what says what the value is ("an item").
std::string_view name_bytes(PyObject* value, std::string& scratch, const tagFrameColumns& columns,
                            std::size_t row, const std::string& column, const char* what) {
  if (PyUnicode_Check(value)) return py_name_bytes(value, scratch);
  // Ids held as numbers are common in exports: the message says how to make names of them.
  const bool number = PyNumber_Check(value) != 0 && PyBytes_Check(value) == 0;
  throw py::type_error("column " + column + ", row " + std::to_string(row_number(columns, row)) +
                       ": " + what + " must be a str, not " + Py_TYPE(value)->tp_name +
                       (number ? " (the column's astype(str) makes names of its numbers)" : ""));
}

// One row's key, item and class value, read from the columns; the views hold until the next
// read.
struct tagRowReader {
  const tagFrameColumns& columns;
  // One scratch per key column, since the views of all keys of a row must hold at the same time.
  std::vector<std::string> key_scratch;
  std::vector<std::string_view> key;
  std::string item_scratch;
  std::string class_scratch;
  std::string_view item;
  std::string_view class_value;

  explicit tagRowReader(const tagFrameColumns& frame)
      : columns(frame), key_scratch(frame.keys.size()), key(frame.keys.size()) {}

  void read(std::size_t row) {
    const auto index = static_cast<Py_ssize_t>(row);
    for (std::size_t k = 0; k < columns.keys.size(); ++k) {
      key[k] = key_bytes(PyList_GET_ITEM(columns.keys[k], index), key_scratch[k]);
    }
    item = name_bytes(PyList_GET_ITEM(columns.items, index), item_scratch, columns, row,
                      columns.item_column, "an item");
    class_value = columns.classes == nullptr
                      ? std::string_view()
                      : name_bytes(PyList_GET_ITEM(columns.classes, index), class_scratch, columns,
                                   row, columns.class_column, "a class value");
  }
};

// The first list sets rows, and the later ones must match it.
PyObject* checked_list(const py::handle column, std::size_t& rows, bool first) {
  if (!PyList_Check(column.ptr())) throw py::type_error("a frame's column must come as a list");
  const auto size = static_cast<std::size_t>(PyList_GET_SIZE(column.ptr()));
  if (!first && size != rows) throw py::value_error("the frame's columns differ in length");
  rows = size;
  return column.ptr();
}

}  // namespace

tagFrameColumns frame_columns(const py::dict& frame) {
  tagFrameColumns columns;
  columns.items = checked_list(frame["items"], columns.rows, true);
  for (const py::handle key : py::list(frame["keys"])) {
    columns.keys.push_back(checked_list(key, columns.rows, false));
  }
  if (!frame["classes"].is_none()) {
    columns.classes = checked_list(frame["classes"], columns.rows, false);
    columns.class_column = frame["class_column"].cast<std::string>();
  }
  if (!frame["rows"].is_none())
    columns.row_numbers = checked_list(frame["rows"], columns.rows, false);
  columns.in_order = frame["sorted"].cast<bool>();
  columns.item_column = frame["item_column"].cast<std::string>();
  return columns;
}

void frame_gather(const tagFrameColumns& columns, ARL::tagOrderGroups& groups) {
  tagRowReader reader(columns);
  for (std::size_t row = 0; row < columns.rows; ++row) {
    if (row % kRowsPerSignalCheck == 0 && PyErr_CheckSignals() != 0) {
      throw py::error_already_set();
    }
    reader.read(row);
    ARL::order_add_row(groups, reader.key, reader.item, reader.class_value);
  }
}

ARL::TransactionReader frame_stream_reader(const tagFrameColumns& columns,
                                           ARL::tagOrderStream& stream, tagPyReading& reading) {
  stream.frame_sorted = "sorted=True";
  return [&columns, &stream, &reading, reader = std::make_shared<tagRowReader>(columns),
          row = std::size_t{0}](std::size_t max_transactions, ARL::tagSplitItems& batch) mutable {
    tagStatus added = status_ok();
    tagStatus ran = with_python(reading, [&] {
      while (row < columns.rows && ARL::order_stream_ready(stream) < max_transactions) {
        reader->read(row);
        added = ARL::order_stream_row(stream, reader->key, reader->item, reader->class_value,
                                      row_number(columns, row));
        ++row;
        if (!added.ok) return;
      }
      if (row == columns.rows) ARL::order_stream_finish(stream);
    });
    if (!ran.ok) return ran;
    if (!added.ok) return added;
    ARL::order_stream_take(stream, max_transactions, batch);
    return status_ok();
  };
}
