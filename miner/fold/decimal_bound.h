#ifndef LODE_MINER_FOLD_DECIMAL_BOUND_H_
#define LODE_MINER_FOLD_DECIMAL_BOUND_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace ARL {

// A number as the decimal it was written as, kept exactly: 0.digits times 10 to the exponent,
// digits holding no leading and no trailing zero. Zero has no digits (and exponent 0).
struct tagDecimal {
  std::string digits;
  std::int64_t exponent = 0;

  bool operator==(const tagDecimal&) const = default;
};

// Returns the decimal that text spells: digits with at most one point and at least one digit,
// then an optional exponent (e or E, an optional sign, digits), the point moved shift places to
// the left (2 for a percentage). Returns false for any other text, or an exponent beyond 10^15.
bool read_decimal(std::string_view text, int shift, tagDecimal& out);

// Returns the shortest decimal that reads back as value.
// REQUIRES: value is finite and at least 0.
tagDecimal decimal_of(double value);

// Returns the double nearest to d.
double decimal_value(const tagDecimal& d);

// Returns d as the shortest text of its double when that double is d exactly (so 1.5 is "1.5" and
// 0.00001 is "1e-05"), otherwise its digits in plain positional form ("0.30000000000000000001").
std::string decimal_text(const tagDecimal& d);

// Returns whether d is greater than 0.
inline bool decimal_positive(const tagDecimal& d) { return !d.digits.empty(); }

// Returns whether d is at most 1.
bool decimal_at_most_one(const tagDecimal& d);

__extension__ typedef unsigned __int128 tagRatioTerm;

// Returns whether the ratio numerator / denominator is at least d, compared exactly, digit by
// digit of the ratio's decimal expansion.
// REQUIRES: denominator > 0.
bool ratio_at_least(tagRatioTerm numerator, tagRatioTerm denominator, const tagDecimal& d);

}  // namespace ARL

#endif  // LODE_MINER_FOLD_DECIMAL_BOUND_H_
