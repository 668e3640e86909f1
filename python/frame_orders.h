#ifndef LODE_PYTHON_FRAME_ORDERS_H_
#define LODE_PYTHON_FRAME_ORDERS_H_

#include <pybind11/pybind11.h>

#include <cstddef>
#include <vector>

#include "miner/orderlines/order_groups.h"
#include "miner/slicing/dataset_readers.h"
#include "python/py_readers.h"

// A DataFrame of order lines, one item per row, gathered into transactions as the program's
// order-line input gathers them (miner/orderlines/order_groups.h). A value that is no str is
// taken as str() gives it; the caller gives missing values as "".

// The frame's columns, each a list of the same length, kept alive by the caller.
struct tagFrameColumns {
  // The transaction columns; none: each row is a transaction of its own.
  std::vector<PyObject*> keys;
  PyObject* items = nullptr;
  // The class column, or null.
  PyObject* classes = nullptr;
  std::size_t rows = 0;
};

// Returns the columns of frame, a tuple (list of key lists, item list, class list or None).
// Throws TypeError or ValueError when they are not lists of one length. REQUIRES: the GIL.
tagFrameColumns frame_columns(const pybind11::tuple& frame);

// Adds every row of columns to groups, letting Python handle signals every so many rows, so
// that Ctrl-C stops a long gathering too. REQUIRES: the GIL is held.
void frame_gather(const tagFrameColumns& columns, ARL::tagOrderGroups& groups);

// Returns a reader of columns whose transactions' rows are adjacent: rows are read from the
// lists as the run asks for transactions, each batch on the thread of mine() (with_python), through
// stream. A key that comes back after its rows ended fails the run with the program's message in a
// frame's words: "row N: ... with sorted=True", the row counted from 1.
ARL::TransactionReader frame_stream_reader(const tagFrameColumns& columns,
                                           ARL::tagOrderStream& stream, tagPyReading& reading);

#endif  // LODE_PYTHON_FRAME_ORDERS_H_
