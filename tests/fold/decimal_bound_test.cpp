/*
 * Checks decimal bounds, which are kept as digits and a power of ten so that no rounding enters a
 * comparison. Most cases start from text: read_decimal turns it into a tagDecimal, which is then
 * compared field by field, turned into a double or text, tested against one, or set against a
 * ratio of integers. Many inputs lie closer together than doubles can tell apart.
 */
#include "miner/fold/decimal_bound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using ARL::tagDecimal;
using ARL::tagRatioTerm;

TEST(Decimal, ReadsWhatTheTextSpells) {
  struct Case {
    const char* text;
    int shift;
    // The value is 0.digits times ten to the exponent: "1.5" is {"15", 1}, that is 0.15 * 10.
    // Zeros at either end are dropped, so equal values have equal fields; zero has no digits.
    tagDecimal want;
  };
  // The shift moves the point left: "0.7" with shift 2 is 0.007, held as {"7", -2}.
  const Case cases[] = {
      {"1.5", 0, {"15", 1}},
      {"15e-1", 0, {"15", 1}},
      {"0015.00", 0, {"15", 2}},
      {".5", 0, {"5", 0}},
      {"0.007", 0, {"7", -2}},
      {"0.7", 2, {"7", -2}},
      {"100", 2, {"1", 1}},
      {"6e0", 2, {"6", -1}},
      {"2.5E+3", 0, {"25", 4}},
      {"0", 0, {}},
      {"0.000e5", 2, {}},
      {"1e-0000000000000000400", 0, {"1", -399}},
      {"1.00000000000000000001", 0, {"100000000000000000001", 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts from junk, so a field that the reader leaves unset shows up, also for zero.
    tagDecimal d{"x", 99};
    ASSERT_TRUE(ARL::read_decimal(c.text, c.shift, d));
    EXPECT_EQ(d.digits, c.want.digits);
    EXPECT_EQ(d.exponent, c.want.exponent);
  }
  // The whole text must be a number: a sign in front, a trailing blank or an exponent without
  // digits fails. The last exponent is refused for its size, while the zero-padded 400 above is
  // read.
  for (const char* bad : {"", ".", "e5", "1e", "1e+", "-1", "1.2.3", "1,5", "0x10", "inf", "1 ",
                          "1e1234567890123456"}) {
    SCOPED_TRACE(bad);
    tagDecimal d;
    EXPECT_FALSE(ARL::read_decimal(bad, 0, d));
  }
}

TEST(Decimal, TextAndValue) {
  struct Case {
    const char* text;
    int shift;
    double value;
    const char* shown;
  };
  const Case cases[] = {
      // A percentage is the double nearest its decimal, whose shortest text it is shown as.
      {"0.7", 2, 0.007, "0.007"},
      {"0.9", 2, 0.009, "0.009"},
      {"29", 2, 0.29, "0.29"},
      {"15e-1", 0, 1.5, "1.5"},
      {"0.00001", 0, 1e-05, "1e-05"},
      {"100000", 0, 100000, "1e+05"},
      {"0", 0, 0, "0"},
      // More places than a double holds are shown as written.
      {"0.30000000000000000001", 0, 0.3, "0.30000000000000000001"},
      {"12.50000000000000000001", 0, 12.5, "12.50000000000000000001"},
      {"1000000000000000000001", 0, 1e21, "1000000000000000000001"},
      {"1.00000000000000000001e-50", 0, 1e-50, "1.00000000000000000001e-50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tagDecimal d;
    ASSERT_TRUE(ARL::read_decimal(c.text, c.shift, d));
    // Equality is exact: "29" with shift 2 must give the very double of the literal 0.29.
    EXPECT_EQ(ARL::decimal_value(d), c.value);
    EXPECT_EQ(ARL::decimal_text(d), c.shown);
  }
  // A double becomes its shortest digits, not its longer binary expansion.
  EXPECT_EQ(ARL::decimal_of(0.1), (tagDecimal{"1", 0}));
  EXPECT_EQ(ARL::decimal_of(0), tagDecimal{});
  // Exponents outside a double's range end in infinity or zero.
  EXPECT_EQ(ARL::decimal_value({"1", 400}), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ARL::decimal_value({"1", -400}), 0.0);
}

TEST(Decimal, AtMostOne) {
  for (const char* text : {"0", "1", "1.000", "0.999999999999999999999"}) {
    tagDecimal d;
    ASSERT_TRUE(ARL::read_decimal(text, 0, d));
    EXPECT_TRUE(ARL::decimal_at_most_one(d)) << text;
  }
  // The first bound rounds to 1.0 as a double, so only its digits can show that it exceeds one.
  for (const char* text : {"1.0000000000000000000001", "2", "10", "1e1"}) {
    tagDecimal d;
    ASSERT_TRUE(ARL::read_decimal(text, 0, d));
    EXPECT_FALSE(ARL::decimal_at_most_one(d)) << text;
  }
}

TEST(Decimal, RatiosCompareExactly) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // The cast comes before the product, which would otherwise wrap at 64 bits. The result is about
  // 3.403e38 and its inverse about 2.94e-39, hence the bounds just around these two below.
  const tagRatioTerm huge = tagRatioTerm{kMax} * kMax;
  struct Case {
    const char* name;
    tagRatioTerm numerator;
    tagRatioTerm denominator;
    const char* bound;
    bool at_least;
  };
  const Case cases[] = {
      {"equal", 9, 1000, "0.009", true},
      {"equal, written otherwise", 3, 2, "15e-1", true},
      {"just below", 8999, 1000000, "0.009", false},
      {"just above", 9001, 1000000, "0.009", true},
      {"a third against its digits", 1, 3, "0.3333333333333333333333333333333", true},
      {"a third against one more", 1, 3, "0.3333333333333333333333333333334", false},
      {"two thirds against its rounded digits", 2, 3, "0.6666666666666667", false},
      {"a whole ratio", 300, 3, "100", true},
      {"a whole ratio against a point more", 300, 3, "100.0000000000000000000000001", false},
      {"larger by places", 12345, 1, "999", true},
      {"smaller by places", 1, 1000, "0.01", false},
      {"zero against a bound", 0, 5, "0.0000001", false},
      {"anything against zero", 0, 5, "0", true},
      {"the smallest ratio", 1, huge, "3e-39", false},
      {"the smallest ratio against a smaller bound", 1, huge, "2.9e-39", true},
      {"the largest ratio", huge, 1, "3.4e38", true},
      {"the largest ratio against a larger bound", huge, 1, "3.41e38", false},
      {"terms near the top", huge - 1, huge, "0.99999999999999999999999999999999999999", true},
      {"terms near the top against one", huge - 1, huge, "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagDecimal d;
    ASSERT_TRUE(ARL::read_decimal(c.bound, 0, d));
    EXPECT_EQ(ARL::ratio_at_least(c.numerator, c.denominator, d), c.at_least);
  }
}

}  // namespace
