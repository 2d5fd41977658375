// Tests for the field number conversion and the rounding to 16-bit integers.
#include "shared/number_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quelt {
namespace {

struct ConvertCase {
  std::string text;
  double value;
  bool overflow;
};

TEST(NumberConversion, ConvertsFieldTexts) {
  const std::vector<ConvertCase> cases = {
      // Plain numbers, signs and points.
      {"0", 0, false},
      {"12", 12, false},
      {"007", 7, false},
      // Digits alone, at and past the length the library reads directly.
      {"999999999", 999999999, false},
      {"0000000032767", 32767, false},
      {"12345678901", 12345678901, false},
      {"-3", -3, false},
      {"+7", 7, false},
      {"12.5", 12.5, false},
      {".5", 0.5, false},
      {"5.", 5, false},
      {"-.5", -0.5, false},
      {"0.05", 0.05, false},
      {"1.2.3", 1.2, false},  // a second point ends the number
      // Exponents with either letter, either case, and signs.
      {"1E5", 1e5, false},
      {"1e5", 1e5, false},
      {"1D5", 1e5, false},
      {"1d5", 1e5, false},
      {"2E+3", 2000, false},
      {"1e-5", 1e-5, false},
      {"1D-2", 0.01, false},
      {"5.E-2", 0.05, false},
      {"-1.5E2", -150, false},
      {"4E4", 40000, false},  // too big for an integer, but not overflow here
      {"1E2.5", 100, false},
      {"1E", 1, false},  // a letter without digits ends the number
      {"1E+", 1, false},
      {"2.5D", 2.5, false},
      {"1Ex", 1, false},
      // Hexadecimal and octal, with their 16-bit limits.
      {"&H10", 16, false},
      {"&h1f", 31, false},
      {"&H7FFF", 32767, false},
      {"&H8000", -32768, false},
      {"&HFFFF", -1, false},
      {"&H0000FFFF", -1, false},  // leading zeros need no bits
      {"&H10000", 0, true},
      {"&HFFFFFFFFFFFF", 0, true},
      {"&H", 0, false},
      {"&HG", 0, false},
      {"&O17", 15, false},
      {"&o777", 511, false},
      {"&O77777", 32767, false},
      {"&O100000", -32768, false},
      {"&O177777", -1, false},
      {"&O200000", 0, true},
      {"&O8", 0, false},
      {"&O", 0, false},
      {"&17", 15, false},
      {"&177777", -1, false},
      {"&18", 1, false},
      {"&8", 0, false},
      {"-&H10", 0, false},  // "&" counts only at the start
      // Type marks and other characters end the number.
      {"12%", 12, false},
      {"3.5!", 3.5, false},
      {"7#", 7, false},
      {"&H10%", 16, false},
      {"1,5", 1, false},
      {"12,", 12, false},
      {"12abc", 12, false},
      {"+-5", 0, false},
      // Blanks, tabs and line feeds are skipped anywhere.
      {"1 2", 12, false},
      {"- 5", -5, false},
      {" 12 ", 12, false},
      {"1\t2", 12, false},
      {"1\n2", 12, false},
      {"1 . 5 e - 2", 0.015, false},
      {"& H 1 0", 16, false},
      // Texts without digits.
      {"", 0, false},
      {"   ", 0, false},
      {"abc", 0, false},
      {"+", 0, false},
      {"-", 0, false},
      {".", 0, false},
      {",5", 0, false},
      {"E5", 0, false},
      // The exponent limit, from both sides.
      {"1E38", 1e38, false},
      {"-1E38", -1e38, false},
      {"9.99E38", 9.99e38, false},
      {"0.1E39", 1e38, false},
      {"0.0001E42", 1e38, false},
      {"0E39", 0, false},
      {"0E99999999999999999999", 0, false},
      {"10E38", 1e39, true},  // the value is still given
      {"1E39", 1e39, true},
      {"-1E39", -1e39, true},
      {"1E99999999999999999999", HUGE_VAL, true},
      {"100000000000000000000000000000000000000", 1e38, false},
      {"1000000000000000000000000000000000000000", 1e39, true},
      {"1E-99", 1e-99, false},
      {"1E-99999999999999999999", 0, false},
      // Digits beyond the stored ones still count towards the magnitude.
      {"12345678901234567890123456789012345678901234567890E-30",
       12345678901234567890123456789012345678901234567890E-30, false},
      {"1234567890123456789012345678901234567890123456789", 1234567890123456789012345678901234567890123456789.0, true},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    const ConvertedNumber result = ConvertNumber(c.text);
    EXPECT_EQ(result.overflow, c.overflow);
    EXPECT_EQ(result.value, c.value);
  }
}

struct RoundCase {
  double value;
  std::optional<int16_t> expected;
};

TEST(NumberConversion, RoundsToSixteenBitIntegers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const std::vector<RoundCase> cases = {
      {0, 0},
      {2.4, 2},
      {-2.4, -2},
      {7.5, 8},
      {0.5, 1},
      {-0.5, -1},
      {-7.5, -8},
      {0.49999999999999994, 0},  // adding 0.5 first would give 1
      {1e-99, 0},
      {32767, 32767},
      {32767.4, 32767},
      {32767.5, std::nullopt},
      {-32768, -32768},
      {-32768.4, -32768},
      {-32768.5, std::nullopt},
      {40000, std::nullopt},
      {-40000, std::nullopt},
      {1e300, std::nullopt},
      {nan, std::nullopt},
      {infinity, std::nullopt},
      {-infinity, std::nullopt},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE("value " + std::to_string(c.value));
    EXPECT_EQ(RoundToInteger(c.value), c.expected);
  }
}

}  // namespace
}  // namespace quelt
