#ifndef LODE_TESTS_SLICING_LINE_MODEL_H_
#define LODE_TESTS_SLICING_LINE_MODEL_H_

#include <cstddef>
#include <string_view>

#include "miner/slicing/line_format.h"

// The dataset's line format read the plain way, one line at a time: the model that the tests hold
// the fast slice parser to.

namespace ARL::lines {

// Returns line without its line end: line holds no line feed, and ended_by_line_feed says whether
// one followed it, as only then is a carriage return at its end part of the line end.
constexpr std::string_view line_body(std::string_view line, bool ended_by_line_feed) {
  if (ended_by_line_feed && !line.empty() && line.back() == kCarriageReturn) {
    line.remove_suffix(1);
  }
  return line;
}

// Calls fn(item) for every item of body (a line without its line end, see line_body), in order,
// with separator between the items.
template <typename Fn>
void for_each_item(std::string_view body, Fn&& fn, char separator = kItemSeparator) {
  std::size_t pos = 0;
  const std::size_t size = body.size();
  while (pos < size) {
    while (pos < size && body[pos] == separator) ++pos;
    if (pos == size) break;
    std::size_t end = body.find(separator, pos);
    if (end == std::string_view::npos) end = size;
    fn(body.substr(pos, end - pos));
    pos = end;
  }
}

}  // namespace ARL::lines

#endif  // LODE_TESTS_SLICING_LINE_MODEL_H_
