// Tests for the syntax check of typed numbers.
#include "shared/number_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quelt {
namespace {

struct CheckCase {
  std::string text;
  bool bad;
  double value;
};

// Every row is checked as typed and padded with trailing blanks to a field
// width of 4, as field entry hands it over.
TEST(NumberSyntaxCheck, JudgesTypedTexts) {
  const std::vector<CheckCase> cases = {
      {"12", false, 12},
      {" 5", false, 5},
      {"5 ", false, 5},
      {"  5", false, 5},
      {"-3", false, -3},
      {"+7", false, 7},
      {".5", false, 0.5},
      {"5.", false, 5},
      {"-.5", false, -0.5},
      {"007", false, 7},
      {"1E5", false, 1e5},
      {"1e-5", false, 1e-5},
      {"2E+3", false, 2000},
      {"5.E-2", false, 0.05},
      {"1E-99", false, 1e-99},
      {"-27", false, -27},
      {"", false, 0},
      {"   ", false, 0},
      {"1E38", false, 1e38},
      {"10E37", false, 1e38},
      {"0.05E39", false, 5e37},
      {"1 2", true, 0},
      {"- 5", true, 0},
      {"1-", true, 0},
      {"+-5", true, 0},
      {"--5", true, 0},
      {"1.2.3", true, 0},
      {"1E2.5", true, 0},
      {"1EE2", true, 0},
      {"E5", true, 0},
      {".E5", true, 0},
      {"-E5", true, 0},
      {"1E", true, 0},
      {"1E-", true, 0},
      {"1e+", true, 0},
      {"1E5-", true, 0},
      {"1E 5", true, 0},
      {"+", true, 0},
      {"-", true, 0},
      {".", true, 0},
      {"1D5", true, 0},
      {"1,5", true, 0},
      {"a", true, 0},
      {"&H1", true, 0},
      {"\t5", true, 0},
      {"5\xE9", true, 0},
      {"1E39", true, 0},
      {"10E38", true, 0},
      {"0.1E39", true, 0},
      {"0E39", true, 0},
  };
  for (const CheckCase& c : cases) {
    std::string padded = c.text;
    if (padded.size() < 4) padded.resize(4, ' ');
    for (const std::string& text : {c.text, padded}) {
      SCOPED_TRACE("text \"" + text + "\"");
      const std::optional<double> number = NumberSyntaxCheck(text);
      EXPECT_EQ(!number, c.bad);
      if (number) {
        EXPECT_EQ(*number, c.value);
      }
    }
  }
}

struct MagnitudeCase {
  std::string mantissa;
  int magnitude;
};

// The size rule adds the exponent to the place the scan counted for the
// mantissa: exponent 38 - magnitude passes, one more is rejected.
TEST(NumberSyntaxCheck, LimitsExponentPlusMagnitude) {
  const std::vector<MagnitudeCase> cases = {
      {"123", 2}, {"100", 2}, {"007", 0}, {"12.5", 1}, {"0.5", 0},
      {".5", 0},  {"0.05", -1}, {"0.0", -1}, {"0", 0},
  };
  for (const MagnitudeCase& c : cases) {
    const std::string largest = c.mantissa + "E" + std::to_string(38 - c.magnitude);
    const std::string too_large = c.mantissa + "E" + std::to_string(39 - c.magnitude);
    SCOPED_TRACE("mantissa \"" + c.mantissa + "\"");
    EXPECT_TRUE(NumberSyntaxCheck(largest)) << largest;
    EXPECT_FALSE(NumberSyntaxCheck(too_large)) << too_large;
  }
}

// Counters that wrapped at 16 bits would bring these back into range.
TEST(NumberSyntaxCheck, RejectsTextsWhoseCountersSaturate) {
  const std::vector<std::string> texts = {
      "1E65536",
      "1E" + std::string(100000, '9'),
      "1" + std::string(65536, '0'),
      "1" + std::string(65536, '0') + "E-65536",
      "0." + std::string(70000, '0') + "1",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE("text of length " + std::to_string(text.size()));
    EXPECT_FALSE(NumberSyntaxCheck(text));
  }
}

}  // namespace
}  // namespace quelt
