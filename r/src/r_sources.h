#ifndef LODE_R_R_SOURCES_H_
#define LODE_R_R_SOURCES_H_

#include <Rcpp.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "miner/orderlines/order_groups.h"
#include "miner/slicing/dataset_readers.h"

// Data that R holds, read on R's thread into views of its strings (r_name_bytes), so that the
// run reads it on threads of its own, none of which may call R. The views hold for as long as
// the R objects they were read from stay protected and the .Call has not returned.

// A list of baskets, each a character vector of items.
struct tagRBaskets {
  std::vector<std::string_view> items;
  // Per basket, the number of items before its end.
  std::vector<std::size_t> ends;
};

// Reads baskets, a list whose elements are character vectors (NULL or character(0) for an empty
// basket), into out. Fails with kind usage for the first basket that is no character vector or
// holds NA ("basket 3 must be a character vector, not a value of type list").
// REQUIRES: R's thread.
[[nodiscard]] tagStatus read_r_baskets(SEXP baskets, tagRBaskets& out);

// Returns a reader that hands out baskets in order; baskets must outlive it.
ARL::TransactionReader r_basket_reader(const tagRBaskets& baskets);

// A data frame's order lines: its columns as views, all of one length.
struct tagRFrame {
  // The text of the columns of numbers, which the views of those columns view (a deque, whose
  // strings stay where they are as it grows).
  std::deque<std::string> texts;
  // The transaction columns; none: each row is a transaction of its own.
  std::vector<std::vector<std::string_view>> keys;
  std::vector<std::string_view> items;
  // The class column, empty when there is none.
  std::vector<std::string_view> classes;
  std::size_t rows = 0;
};

// Reads columns, a list of keys (a list of columns), items (a column) and classes (a column or
// NULL), all of one length, into frame. A column is a character vector, a factor, an integer
// vector or a double vector of whole numbers below 2^53, its values taken as their strings, their
// levels or their decimal text, NA as "" (an item or class value that adds nothing).
// REQUIRES: R's thread; the caller gave the columns so (R/mine.R), the keys without NA.
void read_r_frame(SEXP columns, tagRFrame& frame);

// Adds every row of frame to groups, as the program's order-line input adds its rows, and
// returns true; returns false as soon as stop is set, which is looked at every so many rows.
bool gather_r_frame(const tagRFrame& frame, ARL::tagOrderGroups& groups,
                    const std::atomic<bool>& stop);

// Returns a reader of frame's rows, whose transactions' rows are adjacent, through stream: the
// rows are read as the run asks for transactions. A key that comes back after its rows ended
// fails the run with the program's message in a frame's words ("row N: ... with sorted=True",
// rows counted from 1). frame and stream must outlive it.
ARL::TransactionReader r_frame_stream_reader(const tagRFrame& frame, ARL::tagOrderStream& stream);

#endif  // LODE_R_R_SOURCES_H_
