#include "common/display_name.h"

#include <algorithm>
#include <cstdint>

namespace {

// The first code point above the C1 controls, from which a sequence is shown as it is.
constexpr std::uint32_t kFirstPrintable = 0xa0;

void append_octal(std::string& out, unsigned char byte) {
  out.push_back('\\');
  out.push_back(static_cast<char>('0' + ((byte >> 6) & 7)));
  out.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
  out.push_back(static_cast<char>('0' + (byte & 7)));
}

// Returns the length of the valid UTF-8 sequence of a code point of least or above that starts
// at name[i] (a lead byte of two bytes or more), or 0 when the bytes there are not one.
std::size_t utf8_sequence(std::string_view name, std::size_t i, std::uint32_t least) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(name[k]); };
  const unsigned char lead = at(i);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (i + length > name.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = at(i + k);
    if ((next & 0xc0u) != 0x80u) return 0;
    code = (code << 6) | (next & 0x3fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  if (overlong || surrogate || code > 0x10ffff || code < least) return 0;
  return length;
}

// Returns the display form of name's front, stopping before the piece (one byte's escape or
// one whole UTF-8 sequence) that would make it longer than limit bytes; taken is set to the
// bytes of name it shows.
std::string display_front(std::string_view name, std::size_t limit, std::size_t& taken) {
  std::string out;
  out.reserve(std::min(name.size(), limit));
  std::size_t i = 0;
  while (i < name.size()) {
    const auto byte = static_cast<unsigned char>(name[i]);
    std::size_t length = 1;
    const std::size_t before = out.size();
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
      out.push_back(name[i]);
    } else if (length = utf8_sequence(name, i, kFirstPrintable); length != 0) {
      out.append(name.substr(i, length));
    } else {
      length = 1;
      append_octal(out, byte);
    }
    if (out.size() > limit) {
      out.resize(before);
      break;
    }
    i += length;
  }
  taken = i;
  return out;
}

}  // namespace

std::string display_name(std::string_view name) {
  std::size_t taken = 0;
  return display_front(name, std::string::npos, taken);
}

std::string quoted_name(std::string_view name) {
  // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) on "'" + std::string&& at -O3.
  std::string out = "'";
  std::size_t taken = 0;
  const std::string shown = display_front(name, kQuotedNameLimit, taken);
  if (taken == name.size()) {
    out += shown;
    out += '\'';
    return out;
  }
  out += display_front(name, kQuotedNameCut, taken);
  out += "'...(";
  out += std::to_string(name.size());
  out += " bytes)";
  return out;
}

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8_sequence(text, i, 0x80);
    if (length == 0) return false;
    i += length;
  }
  return true;
}
