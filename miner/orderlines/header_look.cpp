#include "miner/orderlines/header_look.h"

#include <algorithm>
#include <unordered_set>

#include "common/status.h"
#include "miner/orderlines/row_reader.h"

namespace ARL {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The digits at text's front, taken off it; returns how many there were.
std::size_t take_digits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n])) ++n;
  text.remove_prefix(n);
  return n;
}

bool is_number(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  std::size_t digits = take_digits(text);
  if (!text.empty() && (text.front() == '.' || text.front() == ',')) {
    text.remove_prefix(1);
    digits += take_digits(text);
  }
  if (digits == 0) return false;
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (take_digits(text) == 0) return false;
  }
  return text.empty();
}

bool is_date(std::string_view text) {
  // An ISO time in UTC ends in Z.
  if (text.size() > 1 && text.back() == 'Z') text.remove_suffix(1);
  bool dated = false;
  for (;;) {
    if (take_digits(text) == 0) return false;
    if (text.empty()) return dated;
    const char separator = text.front();
    if (std::string_view("-/.:T ").find(separator) == std::string_view::npos) return false;
    dated = dated || separator == '-' || separator == '/' || separator == ':';
    text.remove_prefix(1);
  }
}

// Whether field can be a column's name in a header.
bool is_name(std::string_view field) {
  if (field.empty() || field.size() > kHeaderNameBytes) return false;
  bool letter = false;
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return false;
    letter = letter || byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
  }
  return letter && !looks_numeric_or_date(field);
}

// What the rows read so far say: the first row's fields, and per column whether every later row
// held a number or a date there, and whether some later row held anything there.
struct tagHeaderRows {
  std::vector<std::string> header;
  std::vector<bool> numeric;
  std::vector<bool> filled;
  std::size_t later_rows = 0;
};

// Takes row into rows. Fails (with no message: nothing is reported) once the rows cannot be a
// header and its order lines.
tagStatus take_row(tagHeaderRows& rows, const tagRow& row) {
  const auto fail = [] { return status_error(StatusKind::corrupt, {}); };
  if (rows.header.empty()) {
    if (row.fields.size() < 2) return fail();
    std::unordered_set<std::string_view> names;
    for (const std::string_view field : row.fields) {
      if (!is_name(field) || !names.insert(field).second) return fail();
    }
    rows.header.assign(row.fields.begin(), row.fields.end());
    rows.numeric.assign(row.fields.size(), true);
    rows.filled.assign(row.fields.size(), false);
    return status_ok();
  }
  if (row.fields.size() != rows.header.size()) return fail();
  for (std::size_t k = 0; k < row.fields.size(); ++k) {
    if (rows.numeric[k] && !looks_numeric_or_date(row.fields[k])) rows.numeric[k] = false;
    if (!row.fields[k].empty()) rows.filled[k] = true;
  }
  if (std::none_of(rows.numeric.begin(), rows.numeric.end(), [](bool n) { return n; })) {
    return fail();
  }
  ++rows.later_rows;
  return status_ok();
}

// Frees a started row reader on every way out, an allocation failure's too.
struct tagReaderFree {
  tagRowReader& reader;
  ~tagReaderFree() { row_reader_free(reader); }
};

}  // namespace

bool looks_numeric_or_date(std::string_view field) {
  const std::string_view text = trim_blanks(field);
  return is_number(text) || is_date(text);
}

std::vector<std::string> look_for_order_header(std::string_view head, bool whole, char delimiter) {
  if (!whole) {
    // Only whole rows are looked at: the row that head cuts off is left out.
    const std::size_t last = head.rfind('\n');
    if (last == std::string_view::npos) return {};
    head = head.substr(0, last + 1);
  }
  tagHeaderRows rows;
  tagRowReader reader;
  row_reader_start(reader, delimiter, [&rows](const tagRow& row) { return take_row(rows, row); });
  const tagReaderFree free_reader{reader};
  bool read = row_reader_feed(reader, head).ok;
  // Cut at a line end, head ends its last row already unless a quoted field is open there; that
  // row is not looked at.
  if (read && whole) read = row_reader_finish(reader).ok;
  if (!read || rows.later_rows < 2) return {};
  if (std::find(rows.filled.begin(), rows.filled.end(), false) != rows.filled.end()) return {};
  return std::move(rows.header);
}

}  // namespace ARL
