#ifndef LODE_COMMON_DISPLAY_NAME_H_
#define LODE_COMMON_DISPLAY_NAME_H_

#include <cstddef>
#include <string>
#include <string_view>

// Returns name made safe to print in a message on a terminal: a backslash becomes "\\", and
// every byte that could drive the terminal or is not part of valid UTF-8 becomes a backslash and
// three octal digits ("\033" for ESC). Escaped are the C0 controls (0x00-0x1f), DEL (0x7f), the
// bytes of a C1 control (U+0080-U+009F), and every byte of an invalid, overlong or surrogate
// UTF-8 sequence. Printable ASCII and valid UTF-8 of U+00A0 and above stay as they are.
std::string display_name(std::string_view name);

// The longest display form quoted_name shows whole, and how much of a longer one it shows.
constexpr std::size_t kQuotedNameLimit = 256;
constexpr std::size_t kQuotedNameCut = 200;

// Returns display_name(name) between single quotes, as messages show a name: 'data.csv'. A name
// whose display form is longer than kQuotedNameLimit bytes is cut: its first kQuotedNameCut bytes
// of display form at most (whole escapes and characters), the closing quote, then "...(N bytes)"
// with N the size of the whole name: 'aaaa'...(52428800 bytes).
std::string quoted_name(std::string_view name);

// Returns whether text is valid UTF-8: no overlong form, surrogate, code point above U+10FFFF or
// sequence cut short.
bool is_utf8(std::string_view text);

#endif  // LODE_COMMON_DISPLAY_NAME_H_
