/*
 * Collects the order-line options into one set of columns and checks them together. Values and
 * flags are taken one at a time in command-line order, so rules that span several options wait for
 * check_order_columns, which must run after the last one. The item column acts as the switch:
 * without it there is no order-line input, and the other options are errors.
 */
#include "miner/cli/order_options.h"

#include <string>
#include <vector>

#include "common/display_name.h"

namespace {

// Whether two column names on the command line name one column whatever the header: the same
// text, or the same number.
bool same_column(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // number_a is tested first because two plain names both yield no number, and two empty results
  // compare equal: "Date" and "Member_number" would count as one column.
  const auto number_a = column_number(a);
  return number_a && number_a == column_number(b);
}

}  // namespace

bool is_order_value_option(std::string_view option) {
  return option == "--item-column" || option == "--transaction-column" ||
         option == "--class-column";
}

bool is_order_flag(std::string_view option) {
  return option == "--no-header" || option == "--sorted";
}

tagStatus take_order_value(std::string_view option, std::string_view value,
                           tagOrderColumns& columns) {
  std::vector<std::string> names;
  if (option == "--transaction-column") {
    for (std::size_t start = 0;;) {
      const std::size_t comma = value.find(',', start);
      // "Member_number,Date" has its comma at 13, giving the piece from 0 to 13 and then the rest
      // from 14. For the last piece comma is npos, and substr cuts the huge length at the end of
      // the text. An empty value still gives one empty piece, so names is never empty.
      names.emplace_back(value.substr(start, comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  } else {
    // The other two options name a single column, so a comma in their value is part of the name.
    names.emplace_back(value);
  }
  // Runs before anything is stored, so a failure leaves columns as they were. It also catches
  // "a,,b" and "a,".
  for (const std::string& name : names) {
    if (name.empty()) {
      return status_error(StatusKind::usage, "invalid value " + quoted_name(value) + " for " +
                                                 std::string(option) +
                                                 ": a column name or number (from 1) is needed");
    }
  }
  if (option == "--item-column") {
    columns.item = names.front();
  } else if (option == "--class-column") {
    columns.class_column = names.front();
  } else {
    // A repeated option replaces the earlier list and does not add to it.
    columns.transaction = std::move(names);
  }
  return status_ok();
}

void take_order_flag(std::string_view option, tagOrderColumns& columns) {
  if (option == "--no-header") {
    columns.header = false;
  } else {
    columns.sorted = true;
  }
}

bool wants_order_lines(const tagOrderColumns& columns) { return !columns.item.empty(); }

tagStatus check_order_columns(const tagOrderColumns& columns) {
  if (!wants_order_lines(columns)) {
    // The message names the first option set in this fixed order, not the first one typed.
    const char* given = !columns.transaction.empty()    ? "--transaction-column"
                        : !columns.class_column.empty() ? "--class-column"
                        : !columns.header               ? "--no-header"
                        : columns.sorted                ? "--sorted"
                                                        : nullptr;
    if (given == nullptr) return status_ok();
    return status_error(StatusKind::usage, std::string("option '") + given +
                                               "' is for order lines and needs --item-column");
  }
  std::vector<std::string> names = {columns.item};
  names.insert(names.end(), columns.transaction.begin(), columns.transaction.end());
  if (!columns.class_column.empty()) names.push_back(columns.class_column);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!columns.header && !column_number(names[i])) {
      return status_error(StatusKind::usage,
                          "column " + quoted_name(names[i]) +
                              " is a name, and --no-header gives none: name columns by number "
                              "(from 1)");
    }
    // Compares with earlier names only, which covers each pair once: item 1 with transaction 2,1
    // fails at the third name. A number and the header text of that same column pass, since the
    // header is not known here.
    for (std::size_t j = 0; j < i; ++j) {
      if (same_column(names[i], names[j])) {
        return status_error(StatusKind::usage,
                            "column " + quoted_name(names[i]) +
                                " is named twice among --item-column, --transaction-column and "
                                "--class-column");
      }
    }
  }
  return status_ok();
}
