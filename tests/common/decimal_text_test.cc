// The shortest decimal text of a double, checked against std::to_chars (the converter the door
// no longer links) on every power of two, the whole numbers and decimal fractions people type,
// the edges of the range, and random bit patterns.
#include "common/decimal_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace common {
namespace {

std::string theirs(double value, std::chars_format format, bool plain) {
  char buffer[400];
  // Without a format, to_chars gives the shortest text that reads back as the same value; with
  // fixed, it gives the shortest fixed-notation text. 400 bytes hold even the longest fixed form:
  // 309 digits for the largest double and 326 characters for 5e-324. "(error)" can never equal the
  // code under test.
  const auto [end, ec] = plain ? std::to_chars(buffer, buffer + sizeof buffer, value)
                               : std::to_chars(buffer, buffer + sizeof buffer, value, format);
  return ec == std::errc() ? std::string(buffer, end) : "(error)";
}

// Both forms of value agree with std::to_chars; false (and a failure) when they do not.
bool agrees(double value) {
  const std::string plain = shortestDecimalText(value, DecimalForm::Plain);
  const std::string fixed = shortestDecimalText(value, DecimalForm::Fixed);
  EXPECT_EQ(plain, theirs(value, std::chars_format::general, true)) << std::hexfloat << value;
  EXPECT_EQ(fixed, theirs(value, std::chars_format::fixed, false)) << std::hexfloat << value;
  // The comparison is repeated instead of relying on the EXPECTs, so callers can count failing
  // values and stop early.
  return plain == theirs(value, std::chars_format::general, true) &&
         fixed == theirs(value, std::chars_format::fixed, false);
}

TEST(DecimalText, EdgesOfTheRange) {
  const double cases[] = {0.0,
                          -0.0,
                          1.0,
                          -1.5,
                          0.1,
                          0.3,
                          1e23,
                          9007199254740993.0,
                          5e-324,
                          -5e-324,
                          2.2250738585072014e-308,
                          2.2250738585072009e-308,
                          1.7976931348623157e308,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          1e15,
                          1e16,
                          123456.789e3,
                          1e-7,
                          1e20,
                          1e21,
                          0.000123};
  for (double v : cases) agrees(v);
  // NaN is not compared with to_chars; only the Plain form is checked, and it must be "nan".
  EXPECT_EQ(shortestDecimalText(std::nan(""), DecimalForm::Plain), "nan");
}

TEST(DecimalText, EveryPowerOfTwo) {
  int wrong = 0;
  // The exponent runs from the smallest subnormal to the largest binade. The loop stops after five
  // failing exponents so one fault does not flood the output.
  for (int e = -1074; e <= 1023 && wrong < 5; ++e) {
    const double v = std::ldexp(1.0, e);
    // The double just below each power of two lies where the gap between doubles halves, which is
    // a likely place for shortest-digit errors.
    if (!agrees(v) || !agrees(-v) || !agrees(std::nextafter(v, 0.0))) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(DecimalText, WholeNumbersAndTypedFractions) {
  int wrong = 0;
  for (int i = 0; i < 5000 && wrong < 5; ++i) {
    // Multiples of 1234567 stay exact whole numbers. i/100 gives two-place fractions like those
    // people type, i/7 gives repeating fractions, and i*1e-9 gives small values.
    const double whole = static_cast<double>(i) * 1234567.0;
    if (!agrees(whole) || !agrees(i / 100.0) || !agrees(i / 7.0) || !agrees(i * 1e-9)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(DecimalText, RandomBitPatterns) {
  // The fixed seed means every run checks the same 20000 patterns. NaN patterns are skipped, since
  // EdgesOfTheRange already checks NaN.
  std::mt19937_64 random(20261213);
  int wrong = 0;
  for (int i = 0; i < 20000 && wrong < 5; ++i) {
    const double v = std::bit_cast<double>(random());
    if (std::isnan(v)) continue;
    if (!agrees(v)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace common
