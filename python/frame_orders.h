#ifndef LODE_PYTHON_FRAME_ORDERS_H_
#define LODE_PYTHON_FRAME_ORDERS_H_

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <vector>

#include "miner/orderlines/order_groups.h"
#include "miner/slicing/dataset_readers.h"
#include "python/py_readers.h"

// A DataFrame of order lines, one item per row, gathered into transactions as the program's
// order-line input gathers them (miner/orderlines/order_groups.h). A key value that is no str is
// taken as str() gives it, since keys are only compared; an item or a class value must be a str,
// as in an iterable of transactions (a TypeError names its column and row otherwise). The caller
// gives missing values as "".

// The frame's columns, each a list of the same length, kept alive by the caller.
struct tagFrameColumns {
  // The transaction columns; none: each row is a transaction of its own.
  std::vector<PyObject*> keys;
  PyObject* items = nullptr;
  // The class column, or null.
  PyObject* classes = nullptr;
  std::size_t rows = 0;
  // Whether a transaction's rows are adjacent (sorted=True).
  bool in_order = false;
  // The names of the item and class columns as messages show them.
  std::string item_column;
  std::string class_column;
  // The number from 1 of each row in the frame as given, when rows were left out; else null,
  // and row r is number r + 1.
  PyObject* row_numbers = nullptr;
};

// Returns the columns of frame, a dict of "keys" (a list of key lists), "items", "classes" (a
// list or None), "sorted", "item_column", "class_column" (str or None) and "rows" (a list of
// row numbers or None). Throws TypeError or ValueError when the lists are not of one length.
// REQUIRES: the GIL.
tagFrameColumns frame_columns(const pybind11::dict& frame);

// Adds every row of columns to groups, letting Python handle signals every so many rows, so
// that Ctrl-C stops a long gathering too. REQUIRES: the GIL is held.
void frame_gather(const tagFrameColumns& columns, ARL::tagOrderGroups& groups);

// Returns a reader of columns whose transactions' rows are adjacent: rows are read from the
// lists as the run asks for transactions, each batch on the thread of mine() (with_python), through
// stream. A key that comes back after its rows ended fails the run with the program's message in a
// frame's words: "row N: ... with sorted=True", the row counted from 1 in the frame as given.
ARL::TransactionReader frame_stream_reader(const tagFrameColumns& columns,
                                           ARL::tagOrderStream& stream, tagPyReading& reading);

#endif  // LODE_PYTHON_FRAME_ORDERS_H_
