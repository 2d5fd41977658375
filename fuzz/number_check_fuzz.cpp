// Fuzz target: the number syntax check accepts exactly the grammar of a
// typed number with its size rule, and an accepted text's value agrees with
// the number conversion and with the C library's reading of the same text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "shared/number_conversion.h"
#include "fuzz/fuzz_check.h"
#include "screens/number_check.h"

namespace {

// Blanks, a sign, digits with at most one point, an exponent, blanks.
const std::regex kGrammar(" *[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)? *");

// The place of the first significant mantissa digit counted the check's way:
// up once for each digit after it before the point, down once for each zero
// after the point (after a significant digit too, so 1.05 counts -1).
long Magnitude(const std::string& text) {
  long magnitude = 0;
  bool significant = false, point = false;
  for (char ch : text) {
    if (ch == 'e' || ch == 'E') break;
    if (ch == '.') point = true;
    if (ch < '0' || ch > '9') continue;
    if (significant && !point) ++magnitude;
    else if (ch != '0') significant = true;
    else if (point) --magnitude;
  }
  return magnitude;
}

long Exponent(const std::string& text) {
  const size_t at = text.find_first_of("eE");
  if (at == std::string::npos) return 0;
  long value = std::strtol(text.c_str() + at + 1, nullptr, 10);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64) return 0;  // keeps the regex cheap; fields are 3 or 4 wide
  const std::string text(reinterpret_cast<const char*>(data), size);
  quelt::FieldVariables field;
  field.FieldText = text;
  field.FieldValue = 12345;
  quelt::NumberSyntaxCheck(field);

  const bool blanksOnly = text.find_first_not_of(' ') == std::string::npos;
  const bool grammar = blanksOnly || std::regex_match(text, kGrammar);
  // Counters that reach 9999 reject the text: its true size is then unknown.
  const long exponent = Exponent(text);
  const bool sized = blanksOnly || (std::labs(exponent) < 9999 && exponent + Magnitude(text) <= 38);
  FUZZ_CHECK(field.BadNumber == !(grammar && sized));
  if (field.BadNumber) {
    FUZZ_CHECK(field.FieldValue == 0);
    return 0;
  }
  FUZZ_CHECK(field.FieldValue == quelt::ConvertNumber(text).value);
  // The conversion keeps 40 significant digits; the C library keeps them all.
  const double expected = std::strtod(text.c_str(), nullptr);
  if (!blanksOnly) FUZZ_CHECK(std::fabs(field.FieldValue - expected) <= 1e-15 * std::fabs(expected));
  return 0;
}
