#ifndef LODE_MINER_ORDERLINES_HEADER_LOOK_H_
#define LODE_MINER_ORDERLINES_HEADER_LOOK_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ARL {

// Whether a dataset mined as basket lines is in truth order lines with a header, such as
// "Member_number,Date,itemDescription": mined as baskets, its rules are made of ids, dates and the
// header's names, and the run should point to the item column's option.

// A dataset is looked at in its first this many bytes: enough rows to see that they agree, and a
// cost that is nothing next to the run's.
inline constexpr std::size_t kHeaderLookBytes = std::size_t{64} << 10;

// A header's name is at most this long; a longer field is an item, not a column's name.
inline constexpr std::size_t kHeaderNameBytes = 64;

// Returns the fields of the first row of head when head, the first bytes of a dataset, looks like
// order lines with a header; otherwise nothing. whole says that head is the whole dataset, whose
// last row then counts without a line end; otherwise a row that head cuts off is not looked at.
// head is read as --item-column reads order lines: RFC 4180 CSV with fields separated by
// delimiter (row_reader.h). It looks like order lines with a header when all of these hold:
// - head reads as CSV, and every row of it has as many fields as the first, at least 2;
// - at least 2 rows follow the first;
// - every field of the first row is a name: at most kHeaderNameBytes bytes, no control byte, some
//   letter (or a byte of a UTF-8 character), neither a number nor a date; no name comes twice;
// - in some column, every row after the first holds a number ("17", "-2.55", "1e3", "2,5") or a
//   date or time ("21-07-2015", "12/1/2010 8:26", "2015-07-21T10:00"), where the first row holds
//   a name;
// - every column holds a value in some row after the first.
// An ordinary basket file fails these: its lines hold baskets of different sizes, and where they
// do not (dense data), its first line is a basket like the others, not names above numbers. Nor
// does a wide table of baskets padded with empty fields ("Item 1,...,Item 32"), which is not
// order lines: the columns past its common sizes are empty.
std::vector<std::string> look_for_order_header(std::string_view head, bool whole, char delimiter);

// Returns whether field, blanks at its ends aside, is a decimal number (a sign, digits with one
// '.' or ',' among or before them, an exponent) or a date or time: digits in groups of which
// the first and last are digits, separated by single bytes of "-/.:T" or blanks, at least one of
// them '-', '/' or ':'.
bool looks_numeric_or_date(std::string_view field);

}  // namespace ARL

#endif  // LODE_MINER_ORDERLINES_HEADER_LOOK_H_
