/*
 * Turns columns given by header name or 1-based number into 0-based field positions, then holds
 * rows against them. resolve_columns places the names one at a time through find_column and
 * gathers the results in positions. check_row_fields works from those positions alone, so it needs
 * a resolve_columns that succeeded. Failures come back as a status: usage for a request that
 * contradicts itself, corrupt for data that does not fit it.
 */
#include "miner/orderlines/order_columns.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "common/display_name.h"

namespace ARL {

namespace {

// A column as messages show it: a number as it is, a name quoted.
std::string shown_column(std::string_view name) {
  // Only the spelling counts: a header name made of digits, such as 2024, is shown unquoted too.
  return column_number(name) ? std::string(name) : quoted_name(name);
}

// The most header names that a message lists.
constexpr std::size_t kListedColumns = 20;

std::string listed_header(std::span<const std::string_view> header) {
  std::string list;
  for (std::size_t i = 0; i < header.size() && i < kListedColumns; ++i) {
    if (i > 0) list += ", ";
    list += quoted_name(header[i]);
  }
  // A header of 23 names shows the first 20, then "and 3 more".
  if (header.size() > kListedColumns) {
    list += " and " + std::to_string(header.size() - kListedColumns) + " more";
  }
  return list;
}

tagStatus find_column(std::string_view name, const tagOrderColumns& columns,
                      std::span<const std::string_view> header, std::size_t& position) {
  // Header names are tried before numbers, so with the header a, 3, b the name 3 gives position 1,
  // not 2. Of two equal header names the first is taken.
  if (columns.header) {
    const auto named = std::find(header.begin(), header.end(), name);
    if (named != header.end()) {
      position = static_cast<std::size_t>(named - header.begin());
      return status_ok();
    }
  }
  const std::optional<std::size_t> number = column_number(name);
  if (!number) {
    if (!columns.header) {
      return status_error(StatusKind::usage,
                          "column " + quoted_name(name) +
                              " needs a header (it is not a number), and --no-header says there is "
                              "none");
    }
    return status_error(StatusKind::corrupt, "no column " + quoted_name(name) +
                                                 " in the header; its columns are " +
                                                 listed_header(header));
  }
  // Without a header the width is not known yet, so too large a number passes here and
  // check_row_fields catches it on a row.
  if (columns.header && *number > header.size()) {
    return status_error(StatusKind::corrupt, "column " + std::string(name) +
                                                 " is beyond the header's " +
                                                 std::to_string(header.size()) + " columns");
  }
  // column_number never returns 0, so this cannot wrap: column 3 becomes position 2.
  position = *number - 1;
  return status_ok();
}

}  // namespace

std::optional<std::size_t> column_number(std::string_view name) {
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  // from_chars stops at the first character that is not a digit, so end must reach the end of
  // name: 12a, 0 and a number too big for size_t give nothing, while 007 gives 7.
  if (name.empty() || error != std::errc{} || end != name.data() + name.size() || number == 0 ||
      name.front() == '+' || name.front() == '-') {
    return std::nullopt;
  }
  return number;
}

tagStatus resolve_columns(const tagOrderColumns& columns, std::span<const std::string_view> header,
                          tagColumnPositions& positions) {
  positions = tagColumnPositions{};
  positions.header_fields = columns.header ? header.size() : 0;
  // The order item, transaction columns, class column matters: positions.named is read back by
  // index below.
  std::vector<std::string> names = {columns.item};
  names.insert(names.end(), columns.transaction.begin(), columns.transaction.end());
  if (!columns.class_column.empty()) names.push_back(columns.class_column);
  for (const std::string& name : names) {
    std::size_t position = 0;
    if (tagStatus found = find_column(name, columns, header, position); !found.ok) return found;
    // Positions are compared, not spellings, so with the header a, b the columns a and 1 clash:
    // both are position 0.
    for (const auto& [other, other_position] : positions.named) {
      if (other_position == position) {
        return status_error(StatusKind::usage, "columns " + shown_column(other) + " and " +
                                                   shown_column(name) + " are the same column");
      }
    }
    positions.named.emplace_back(name, position);
  }
  positions.item = positions.named.front().second;
  for (std::size_t i = 0; i < columns.transaction.size(); ++i) {
    positions.transaction.push_back(positions.named[1 + i].second);
  }
  if (!columns.class_column.empty()) positions.class_column = positions.named.back().second;
  return status_ok();
}

tagStatus check_row_fields(const tagColumnPositions& positions, std::size_t fields,
                           std::uint64_t line) {
  for (const auto& [name, position] : positions.named) {
    if (position >= fields) {
      return status_error(StatusKind::corrupt, "line " + std::to_string(line) + ": no column " +
                                                   shown_column(name) + " (the row has " +
                                                   std::to_string(fields) + " field" +
                                                   (fields == 1 ? "" : "s") + ")");
    }
  }
  // A row shorter than the header passes as long as it reaches the named columns.
  if (positions.header_fields > 0 && fields > positions.header_fields) {
    return status_error(StatusKind::corrupt, "line " + std::to_string(line) + ": the row has " +
                                                 std::to_string(fields) + " fields, the header " +
                                                 std::to_string(positions.header_fields));
  }
  return status_ok();
}

}  // namespace ARL
