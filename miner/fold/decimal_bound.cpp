#include "miner/fold/decimal_bound.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace ARL {

namespace {

// Exponents written with more digits than this are refused: 10^15 places is beyond any number a
// bound can sensibly be.
constexpr std::size_t kMaxExponentDigits = 15;

// Beyond this many places from the point, decimal_text writes an exponent.
constexpr std::int64_t kPlainPlaces = 40;

std::size_t digits_at_front(std::string_view text) {
  const std::size_t end = text.find_first_not_of("0123456789");
  return end == std::string_view::npos ? text.size() : end;
}

// The decimal digits of value, most significant first; empty for 0.
std::string digits_of(tagRatioTerm value) {
  std::string digits;
  for (; value > 0; value /= 10) digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
  return digits;
}

// The digits of a ratio's decimal expansion one after another: those of its whole part, then
// those of its fraction, then zeros once the fraction ends.
class tagExpansion {
 public:
  tagExpansion(tagRatioTerm numerator, tagRatioTerm denominator)
      : whole_(digits_of(numerator / denominator)),
        remainder_(numerator % denominator),
        denominator_(denominator) {}

  // Places of the whole part.
  std::int64_t whole_places() const { return static_cast<std::int64_t>(whole_.size()); }

  int next() {
    if (at_ < whole_.size()) return whole_[at_++] - '0';
    return next_fraction_digit();
  }

 private:
  // floor(10 r / d) and 10 r mod d for r < d, by ten additions of r that each subtract d once
  // the sum reaches it, so that no term passes d and nothing overflows.
  int next_fraction_digit() {
    const tagRatioTerm r = remainder_;
    const tagRatioTerm gap = denominator_ - r;
    tagRatioTerm sum = 0;
    int digit = 0;
    for (int k = 0; k < 10; ++k) {
      if (sum >= gap) {
        sum -= gap;
        ++digit;
      } else {
        sum += r;
      }
    }
    remainder_ = sum;
    return digit;
  }

  std::string whole_;
  std::size_t at_ = 0;
  tagRatioTerm remainder_;
  tagRatioTerm denominator_;
};

// Appends count zeros to text.
void add_zeros(std::string& text, std::int64_t count) {
  text.append(static_cast<std::size_t>(count), '0');
}

}  // namespace

bool read_decimal(std::string_view text, int shift, tagDecimal& out) {
  std::string_view rest = text;
  const std::size_t whole = digits_at_front(rest);
  std::string mantissa(rest.substr(0, whole));
  rest.remove_prefix(whole);
  std::int64_t fraction = 0;
  if (rest.starts_with('.')) {
    rest.remove_prefix(1);
    const std::size_t places = digits_at_front(rest);
    mantissa.append(rest.substr(0, places));
    fraction = static_cast<std::int64_t>(places);
    rest.remove_prefix(places);
  }
  if (mantissa.empty()) return false;
  std::int64_t exponent = 0;
  if (rest.starts_with('e') || rest.starts_with('E')) {
    rest.remove_prefix(1);
    bool negative = false;
    if (rest.starts_with('+') || rest.starts_with('-')) {
      negative = rest.front() == '-';
      rest.remove_prefix(1);
    }
    const std::size_t places = digits_at_front(rest);
    if (places == 0) return false;
    std::string_view written = rest.substr(0, places);
    while (written.size() > 1 && written.front() == '0') written.remove_prefix(1);
    if (written.size() > kMaxExponentDigits) return false;
    std::from_chars(written.data(), written.data() + written.size(), exponent);
    if (negative) exponent = -exponent;
    rest.remove_prefix(places);
  }
  if (!rest.empty()) return false;
  const std::size_t first = mantissa.find_first_not_of('0');
  if (first == std::string::npos) {
    out = tagDecimal{};
    return true;
  }
  const std::size_t last = mantissa.find_last_not_of('0');
  // mantissa = 0.mantissa * 10^size; the leading zeros only move the point.
  const auto size = static_cast<std::int64_t>(mantissa.size());
  out.exponent = size - static_cast<std::int64_t>(first) - fraction + exponent - shift;
  out.digits = mantissa.substr(first, last + 1 - first);
  return true;
}

tagDecimal decimal_of(double value) {
  assert(std::isfinite(value) && value >= 0);
  char text[40];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  assert(error == std::errc());
  tagDecimal d;
  [[maybe_unused]] const bool read =
      read_decimal(std::string_view(text, static_cast<std::size_t>(end - text)), 0, d);
  assert(read);
  return d;
}

double decimal_value(const tagDecimal& d) {
  if (d.digits.empty()) return 0;
  const std::string text = "0." + d.digits + "e" + std::to_string(d.exponent);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    return d.exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return value;
}

std::string decimal_text(const tagDecimal& d) {
  if (d.digits.empty()) return "0";
  const double value = decimal_value(d);
  if (std::isfinite(value) && value > 0 && decimal_of(value) == d) {
    char text[40];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error == std::errc()) return std::string(text, end);
  }
  const auto places = static_cast<std::int64_t>(d.digits.size());
  if (d.exponent > kPlainPlaces || d.exponent < -kPlainPlaces) {
    std::string text = d.digits.substr(0, 1);
    if (places > 1) text += "." + d.digits.substr(1);
    return text + "e" + std::to_string(d.exponent - 1);
  }
  std::string text;
  if (d.exponent <= 0) {
    text = "0.";
    add_zeros(text, -d.exponent);
    return text + d.digits;
  }
  if (d.exponent >= places) {
    text = d.digits;
    add_zeros(text, d.exponent - places);
    return text;
  }
  const auto point = static_cast<std::size_t>(d.exponent);
  return d.digits.substr(0, point) + "." + d.digits.substr(point);
}

bool decimal_at_most_one(const tagDecimal& d) {
  return d.digits.empty() || d.exponent < 1 || (d.exponent == 1 && d.digits == "1");
}

bool ratio_at_least(tagRatioTerm numerator, tagRatioTerm denominator, const tagDecimal& d) {
  assert(denominator > 0);
  if (d.digits.empty()) return true;
  if (numerator == 0) return false;
  tagExpansion ratio(numerator, denominator);
  // The ratio is 0.first... times 10^places: its leading zeros found first.
  std::int64_t places = ratio.whole_places();
  int first = ratio.next();
  if (places == 0) {
    for (; first == 0; first = ratio.next()) --places;
  }
  if (places != d.exponent) return places > d.exponent;
  for (std::size_t i = 0; i < d.digits.size(); ++i) {
    const int digit = i == 0 ? first : ratio.next();
    const int bound = d.digits[i] - '0';
    if (digit != bound) return digit > bound;
  }
  return true;
}

}  // namespace ARL
