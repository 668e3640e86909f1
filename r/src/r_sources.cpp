/*
 * Turns R's baskets and data frame columns into string views, and feeds these to the miner as
 * transactions or rows. column_views, read_r_baskets and read_r_frame use R's API and so belong on
 * R's thread; the readers and gather_r_frame work on the views alone and call nothing of R. The
 * views point into R's strings or into the frame's texts, so both must stay alive until the last
 * read. Each reader keeps its position between calls and goes through its source once.
 */
#include "r_sources.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "miner/slicing/split_items.h"
#include "r_names.h"

namespace {

// Rows between two looks at the stop flag while the rows are gathered.
constexpr std::size_t kRowsPerStopCheck = std::size_t{1} << 16;

// The text of whole numbers, written back to back into text, one view a value; a missing value
// (NA) is "".
template <typename Number, typename Missing>
std::vector<std::string_view> number_views(const Number* numbers, std::size_t count,
                                           Missing missing, std::string& text) {
  // Ends are recorded first and views made afterwards, because text may move its buffer while it
  // grows. The values 12, NA, 7 give the text "127" with ends 2, 2, 3, and so the views "12", ""
  // and "7".
  std::vector<std::size_t> ends(count);
  char digits[24];
  for (std::size_t i = 0; i < count; ++i) {
    if (!missing(numbers[i])) {
      // The cast makes a whole double print as plain digits, 100000 and not "1e+05". The value
      // must fit 64 signed bits.
      const auto end =
          std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(numbers[i])).ptr;
      text.append(digits, end);
    }
    ends[i] = text.size();
  }
  std::vector<std::string_view> views(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t start = i == 0 ? 0 : ends[i - 1];
    views[i] = std::string_view(text).substr(start, ends[i] - start);
  }
  return views;
}

// The values of column as views: a character vector's strings, a factor's levels, the decimal
// text of integers or of whole doubles (kept in texts), NA as "".
std::vector<std::string_view> column_views(SEXP column, std::deque<std::string>& texts) {
  const auto count = static_cast<std::size_t>(Rf_xlength(column));
  std::vector<std::string_view> views(count);
  if (TYPEOF(column) == STRSXP) {
    for (std::size_t i = 0; i < count; ++i) {
      const SEXP value = STRING_ELT(column, static_cast<R_xlen_t>(i));
      if (value != NA_STRING) views[i] = r_name_bytes(value);
    }
  } else if (Rf_isFactor(column)) {
    const SEXP levels = Rf_getAttrib(column, R_LevelsSymbol);
    std::vector<std::string_view> level_views(static_cast<std::size_t>(Rf_xlength(levels)));
    for (std::size_t l = 0; l < level_views.size(); ++l) {
      level_views[l] = r_name_bytes(STRING_ELT(levels, static_cast<R_xlen_t>(l)));
    }
    const int* codes = INTEGER(column);
    for (std::size_t i = 0; i < count; ++i) {
      // R's codes start at 1, hence the subtraction; a missing code leaves the view empty.
      if (codes[i] != NA_INTEGER) views[i] = level_views[static_cast<std::size_t>(codes[i] - 1)];
    }
  } else if (TYPEOF(column) == INTSXP) {
    // The digits go into a new string at the end of the deque, which does not move the strings
    // already there, so the views of earlier columns stay valid.
    views = number_views(
        INTEGER(column), count, [](int value) { return value == NA_INTEGER; },
        texts.emplace_back());
  } else {
    // Whatever reaches this branch is read as doubles, so the caller must have ruled out other
    // types.
    views = number_views(
        REAL(column), count, [](double value) { return ISNAN(value); }, texts.emplace_back());
  }
  return views;
}

// One row's key, item and class value, read from the frame's columns.
struct tagRowViews {
  const tagRFrame& frame;
  // The vector is sized once and overwritten by each read, so a row costs no allocation; its views
  // hold only until the next read.
  std::vector<std::string_view> key;

  explicit tagRowViews(const tagRFrame& columns) : frame(columns), key(columns.keys.size()) {}

  void read(std::size_t row) {
    for (std::size_t k = 0; k < key.size(); ++k) key[k] = frame.keys[k][row];
  }
  // A frame without a class column gives an empty class for each row.
  std::string_view class_value(std::size_t row) const {
    return frame.classes.empty() ? std::string_view() : frame.classes[row];
  }
};

}  // namespace

// Items are stored flat, with the end of each basket: list(c("a", "b"), NULL, "c") gives the items
// a, b, c and the ends 2, 2, 3. NULL has length zero and so counts as an empty basket. The
// function appends, so out must start empty.
tagStatus read_r_baskets(SEXP baskets, tagRBaskets& out) {
  const R_xlen_t count = Rf_xlength(baskets);
  out.ends.reserve(static_cast<std::size_t>(count));
  for (R_xlen_t b = 0; b < count; ++b) {
    const SEXP basket = VECTOR_ELT(baskets, b);
    const std::string which = "basket " + std::to_string(b + 1);
    if (!Rf_isNull(basket) && (TYPEOF(basket) != STRSXP || Rf_isFactor(basket))) {
      return status_error(
          StatusKind::usage,
          which + " must be a character vector, not " +
              (Rf_isFactor(basket) ? std::string("a factor")
                                   : std::string("a value of type ") +
                                         Rf_type2char(static_cast<SEXPTYPE>(TYPEOF(basket)))));
    }
    for (R_xlen_t i = 0; i < Rf_xlength(basket); ++i) {
      const SEXP item = STRING_ELT(basket, i);
      if (item == NA_STRING) {
        return status_error(StatusKind::usage, which + " holds NA, which names no item");
      }
      out.items.push_back(r_name_bytes(item));
    }
    out.ends.push_back(out.items.size());
  }
  return status_ok();
}

ARL::TransactionReader r_basket_reader(const tagRBaskets& baskets) {
  // The baskets are held by reference and must outlive the reader. The position lives in the
  // closure, so each call goes on where the last one stopped, and after the last basket a call
  // adds nothing.
  return [&baskets, next = std::size_t{0}](std::size_t max_transactions,
                                           ARL::tagSplitItems& batch) mutable {
    for (std::size_t taken = 0; taken < max_transactions && next < baskets.ends.size();
         ++taken, ++next) {
      const std::size_t first = next == 0 ? 0 : baskets.ends[next - 1];
      for (std::size_t i = first; i < baskets.ends[next]; ++i) {
        ARL::split_add_item(batch, baskets.items[i]);
      }
      ARL::split_end_transaction(batch);
    }
    return status_ok();
  };
}

void read_r_frame(SEXP columns, tagRFrame& frame) {
  const SEXP keys = VECTOR_ELT(columns, 0);
  for (R_xlen_t k = 0; k < Rf_xlength(keys); ++k) {
    frame.keys.push_back(column_views(VECTOR_ELT(keys, k), frame.texts));
  }
  frame.items = column_views(VECTOR_ELT(columns, 1), frame.texts);
  if (!Rf_isNull(VECTOR_ELT(columns, 2))) {
    frame.classes = column_views(VECTOR_ELT(columns, 2), frame.texts);
  }
  // The item column sets the number of rows, and the keys and classes are indexed up to it, so
  // they must be at least as long.
  frame.rows = frame.items.size();
}

bool gather_r_frame(const tagRFrame& frame, ARL::tagOrderGroups& groups,
                    const std::atomic<bool>& stop) {
  // The rows' items are all kept, so their room is taken at once rather than by doubling.
  std::size_t item_bytes = 0;
  for (const std::string_view item : frame.items) item_bytes += item.size();
  groups.item_bytes.reserve(item_bytes);
  groups.item_ends.reserve(frame.rows);
  groups.item_next.reserve(frame.rows);
  tagRowViews row_views(frame);
  for (std::size_t row = 0; row < frame.rows; ++row) {
    // The flag is looked at on row 0 and then every 65536 rows. On a stop the groups are left
    // partly filled.
    if (row % kRowsPerStopCheck == 0 && stop.load(std::memory_order_relaxed)) return false;
    row_views.read(row);
    ARL::order_add_row(groups, row_views.key, frame.items[row], row_views.class_value(row));
  }
  return true;
}

ARL::TransactionReader r_frame_stream_reader(const tagRFrame& frame, ARL::tagOrderStream& stream) {
  stream.frame_sorted = "sorted=TRUE";
  return [&frame, &stream, row_views = std::make_shared<tagRowViews>(frame), row = std::size_t{0}](
             std::size_t max_transactions, ARL::tagSplitItems& batch) mutable {
    // Rows are read until enough transactions are ready, not until a number of rows is reached,
    // since a transaction may span many rows.
    while (row < frame.rows && ARL::order_stream_ready(stream) < max_transactions) {
      row_views->read(row);
      // The row is passed counted from 1, as R counts rows.
      tagStatus added = ARL::order_stream_row(stream, row_views->key, frame.items[row],
                                              row_views->class_value(row), row + 1);
      ++row;
      if (!added.ok) return added;
    }
    // The stream is finished before the take, as no further row will come to end the last
    // transaction. Later calls get here again, so finishing must bear being repeated.
    if (row == frame.rows) ARL::order_stream_finish(stream);
    ARL::order_stream_take(stream, max_transactions, batch);
    return status_ok();
  };
}
