#include "python/frame_orders.h"

#include <span>
#include <string>
#include <string_view>

#include "python/py_names.h"

namespace py = pybind11;

namespace {

// Rows between two looks for a signal while the rows are gathered.
constexpr std::size_t kRowsPerSignalCheck = std::size_t{1} << 16;

// The bytes of value: a str's own, or those of its str().
std::string_view value_bytes(PyObject* value, std::string& scratch) {
  if (PyUnicode_Check(value)) return py_name_bytes(value, scratch);
  const py::str text = py::str(py::handle(value));
  scratch = std::string(py_name_bytes(text.ptr(), scratch));
  return scratch;
}

// One row's key, item and class value, read from the columns; the views hold until the next
// read.
struct tagRowReader {
  const tagFrameColumns& columns;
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
      key[k] = value_bytes(PyList_GET_ITEM(columns.keys[k], index), key_scratch[k]);
    }
    item = value_bytes(PyList_GET_ITEM(columns.items, index), item_scratch);
    class_value = columns.classes == nullptr
                      ? std::string_view()
                      : value_bytes(PyList_GET_ITEM(columns.classes, index), class_scratch);
  }
};

PyObject* checked_list(const py::handle column, std::size_t& rows, bool first) {
  if (!PyList_Check(column.ptr())) throw py::type_error("a frame's column must come as a list");
  const auto size = static_cast<std::size_t>(PyList_GET_SIZE(column.ptr()));
  if (!first && size != rows) throw py::value_error("the frame's columns differ in length");
  rows = size;
  return column.ptr();
}

}  // namespace

tagFrameColumns frame_columns(const py::tuple& frame) {
  tagFrameColumns columns;
  columns.items = checked_list(frame[1], columns.rows, true);
  for (const py::handle key : py::list(frame[0])) {
    columns.keys.push_back(checked_list(key, columns.rows, false));
  }
  if (!frame[2].is_none()) columns.classes = checked_list(frame[2], columns.rows, false);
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
  stream.frame_rows = true;
  return [&columns, &stream, &reading, reader = std::make_shared<tagRowReader>(columns),
          row = std::size_t{0}](std::size_t max_transactions, ARL::tagSplitItems& batch) mutable {
    tagStatus added = status_ok();
    tagStatus ran = with_python(reading, [&] {
      while (row < columns.rows && ARL::order_stream_ready(stream) < max_transactions) {
        reader->read(row);
        added =
            ARL::order_stream_row(stream, reader->key, reader->item, reader->class_value, row + 1);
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
