#ifndef LODE_COMMON_LIST_FILE_H_
#define LODE_COMMON_LIST_FILE_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

// The text format shared by the class list and the entity list: only the first line counts, it is
// cut into comma-separated tokens, and every token reads as name ":" number.

// One token of a list line: the text before its first colon and the number after it.
struct tagListFileToken {
  std::string name;
  std::int32_t number = 0;
};

// Calls fn(token) for every token of line, in order. Tokens are the pieces between commas; a run
// of commas is one separator and commas at either end are ignored, so no token is empty. Blanks
// and tabs belong to the token.
template <typename Fn>
void for_each_token(std::string_view line, Fn&& fn) {
  std::size_t pos = 0;
  const std::size_t size = line.size();
  while (pos < size) {
    while (pos < size && line[pos] == ',') ++pos;
    if (pos == size) break;
    std::size_t end = line.find(',', pos);
    if (end == std::string_view::npos) end = size;
    fn(line.substr(pos, end - pos));
    pos = end;
  }
}

// Parses one token the way "%[^:]:%d" does, without a limit on the name's length. Returns false,
// leaving out untouched, when the token begins with a colon (it has no name). Otherwise out.name
// is the text up to the first colon (the whole token without one), and out.number is the decimal
// integer after that colon: white space is skipped, then an optional sign and digits are read and
// anything after them is ignored; it is 0 when the colon or the digits are missing. A value
// beyond the 32-bit range is clamped to INT32_MIN or INT32_MAX.
// REQUIRES: token is not empty.
[[nodiscard]] bool parse_list_token(std::string_view token, tagListFileToken& out);

// Returns the parsed tokens of one list line, in order; tokens without a name are skipped.
std::vector<tagListFileToken> parse_list_line(std::string_view line);

// Reads the first line of the list file at path into line: everything up to the first line feed
// (a carriage return just before it is dropped too) or the whole file when it has none, without
// a UTF-8 byte order mark that starts the file. Fails with "cannot read '<path>': <reason>" when
// the file cannot be read (see read_file_chunks, whose streams says whether a pipe, FIFO or
// device is read too, and whose stop flag ends its waits).
[[nodiscard]] tagStatus read_first_line(const std::string& path, std::string& line,
                                        bool streams = false,
                                        const std::atomic<bool>* stop = nullptr);

#endif  // LODE_COMMON_LIST_FILE_H_
