#include "common/list_file.h"

#include <cassert>
#include <limits>

#include "common/input_file.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// The white space that %d skips: the characters of isspace in the C locale.
bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::int32_t parse_number(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && is_c_space(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // Accumulate the magnitude in 64 bits and stop growing it once it is past the 32-bit range, so
  // any run of digits gives the clamped value without overflow.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    // For "99999999999" the tenth digit makes 9999999999, which is past kLimit, so the last digit
    // is consumed without being added and the result clamps to 2147483647.
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[pos] - '0');
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value < std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

bool parse_list_token(std::string_view token, tagListFileToken& out) {
  assert(!token.empty());
  const std::size_t colon = token.find(':');
  if (colon == 0) return false;
  if (colon == std::string_view::npos) {
    out.name.assign(token);
    out.number = 0;
    return true;
  }
  out.name.assign(token.substr(0, colon));
  out.number = parse_number(token.substr(colon + 1));
  return true;
}

std::vector<tagListFileToken> parse_list_line(std::string_view line) {
  std::vector<tagListFileToken> result;
  for_each_token(line, [&result](std::string_view token) {
    tagListFileToken parsed;
    if (parse_list_token(token, parsed)) result.push_back(std::move(parsed));
  });
  return result;
}

tagStatus read_first_line(const std::string& path, std::string& line, bool streams,
                          const std::atomic<bool>* stop) {
  line.clear();
  bool complete = false;
  tagStatus status = read_file_chunks(
      path,
      [&](std::string_view chunk) {
        const std::size_t end = chunk.find('\n');
        line.append(chunk.substr(0, end));
        complete = end != std::string_view::npos;
        return !complete;
      },
      streams, stop);
  if (!status.ok) return status;
  if (complete && !line.empty() && line.back() == '\r') line.pop_back();
  // Editors that save "UTF-8 with BOM" put one before the first name, which is no part of it.
  if (line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
  return status_ok();
}
