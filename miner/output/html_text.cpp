/*
 * Turns text and numbers into what HTML markup and JSON inside a script element can hold. No
 * function keeps state, but text of unknown bytes needs utf8_replaced first: cutting steps by lead
 * bytes alone, and the escaping functions copy malformed sequences through unchecked. Numbers have
 * two forms, one that reads back as the same double and one rounded to four significant digits for
 * readers.
 */
#include "miner/output/html_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ARL {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr std::string_view kHex = "0123456789abcdef";

// Returns the length of the UTF-8 sequence that a lead byte starts (0 for a byte that starts
// none), and sets low and high to the range its second byte must lie in, which rules out
// overlong forms, surrogates and code points above U+10FFFF.
std::size_t sequence_length(unsigned char lead, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xBF;
  if (lead < 0x80) return 1;
  // C0 and C1 are left out, as they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // After E0, a second byte below A0 would spell a code point under U+0800, which has a shorter
    // form; after ED, one above 9F would reach the surrogates from U+D800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    return 4;
  }
  return 0;
}

// Returns the length of the valid sequence at text[i], or 0 with part set to the length of the
// maximal part of an invalid one there (at least 1).
std::size_t valid_at(std::string_view text, std::size_t i, std::size_t& part) {
  unsigned char low = 0;
  unsigned char high = 0;
  const std::size_t length = sequence_length(static_cast<unsigned char>(text[i]), low, high);
  part = 1;
  if (length == 0) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) return 0;
    const auto next = static_cast<unsigned char>(text[i + k]);
    if (next < low || next > high) return 0;
    // Only the second byte has a narrowed range. part grows once a byte has passed: E2 82 41
    // returns 0 with part 2, so 41 is read again as a character of its own.
    low = 0x80;
    high = 0xBF;
    part = k + 1;
  }
  return length;
}

// The length of the sequence that starts at text[i] of valid UTF-8.
std::size_t code_point_bytes(std::string_view text, std::size_t i) {
  unsigned char low = 0;
  unsigned char high = 0;
  const std::size_t length = sequence_length(static_cast<unsigned char>(text[i]), low, high);
  return length == 0 ? 1 : length;
}

}  // namespace

std::string utf8_replaced(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t part = 0;
    if (const std::size_t length = valid_at(text, i, part); length != 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += kReplacement;
      i += part;
    }
  }
  return out;
}

// limit does not count the ellipsis: "abcd" cut at 3 gives three letters and the ellipsis, while
// at 4 it comes back whole.
std::string cut_code_points(std::string_view text, std::size_t limit) {
  std::size_t i = 0;
  for (std::size_t chars = 0; i < text.size() && chars < limit; ++chars) {
    i += code_point_bytes(text, i);
  }
  if (i >= text.size()) return std::string(text);
  return std::string(text.substr(0, i)) + std::string(kEllipsis);
}

std::string_view markup_reference(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&apos;";
    default:
      return {};
  }
}

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (const std::string_view reference = markup_reference(c); !reference.empty()) {
      out += reference;
    } else if (c == '\r') {
      // Parsers turn a raw CR into a LF, so only a reference keeps it.
      out += "&#13;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void append_script_json_string(std::string& out, std::string_view text) {
  const auto escape = [&out](unsigned code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(code >> shift) & 15u]);
  };
  out.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '"' || byte == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(byte));
    } else if (byte < 0x20 || byte == '<' || byte == '>' || byte == '&') {
      // A raw '<' would let a closing script tag inside the text end the element.
      escape(byte);
    } else if (byte == 0xE2 && text.substr(i + 1, 1) == "\x80" && i + 2 < text.size() &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      // U+2028 and U+2029, which older JavaScript would read as line ends inside a string.
      escape(text[i + 2] == '\xA8' ? 0x2028 : 0x2029);
      // The loop's own step passes the third byte.
      i += 2;
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  out.push_back('"');
}

void append_json_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    // JSON has no NaN or infinity.
    out += "null";
    return;
  }
  std::array<char, 32> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), end);
}

std::string report_number(double value) {
  if (std::isnan(value)) return "NaN";
  if (value == 0) return "0";
  const std::string sign = value < 0 ? "-" : "";
  if (std::isinf(value)) return sign + "\xE2\x88\x9E";
  // The shortest form's digits and exponent: d.ddde+XX.
  std::array<char, 40> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                          std::abs(value), std::chars_format::scientific);
  const std::string_view shortest(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t e = shortest.find('e');
  std::string digits;
  for (const char c : shortest.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = std::atoi(std::string(shortest.substr(e + 1)).c_str());
  constexpr std::size_t kDigits = 4;
  if (digits.size() > kDigits) {
    // Rounds half up on the shortest decimal digits, not on the binary value: 0.00012345 has the
    // digits 12345 and gives 1235.
    const bool up = digits[kDigits] >= '5';
    digits.resize(kDigits);
    for (std::size_t k = kDigits; up && k-- > 0;) {
      if (digits[k] != '9') {
        ++digits[k];
        break;
      }
      // A 9 passes the carry to its left. 9999.6 has digits 99996 and exponent 3: all four kept
      // digits become 0, a 1 goes in front, the last 0 drops, and with exponent 4 the result is
      // 1e+04.
      digits[k] = '0';
      if (k == 0) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++exponent;
      }
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = sign;
  // Exponents from -4 to 3 are written out plainly: 0.0001 stays as it is, 0.00001 becomes 1e-05.
  if (exponent < -4 || exponent >= static_cast<int>(kDigits)) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    const int magnitude = std::abs(exponent);
    out += exponent < 0 ? "e-" : "e+";
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  } else if (exponent >= 0) {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    // Digits 12 with exponent 3 are padded to 1200; digits 125 with exponent 1 are split into
    // 12.5.
    if (digits.size() <= whole) {
      out += digits + std::string(whole - digits.size(), '0');
    } else {
      out += digits.substr(0, whole) + "." + digits.substr(whole);
    }
  } else {
    // 0.05 has exponent -2, so one zero stands between the point and its digit.
    out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return out;
}

}  // namespace ARL
