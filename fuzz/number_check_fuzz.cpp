// Fuzz target: the number syntax check against oracles that share none of its
// counting: the grammar as a regular expression, the size rule decided by the
// C library's reading of the number, and an accepted text's value against the
// number conversion and the C library.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "shared/number_conversion.h"
#include "fuzz/fuzz_check.h"
#include "shared/number_check.h"

namespace {

// Blanks, a sign, digits with at most one point, an exponent, blanks.
const std::regex kGrammar(" *[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)? *");

// The size rule by value, for a text of the grammar: a number is too large
// when its leading digit stands at a power of ten above 38, or above 37 for a
// mantissa below 1; a zero mantissa is judged by its power alone. Each '0'
// after the point lowers that power by one. An exponent of 9999 or more
// either way is refused: the check's counters stop there.
bool SizeAccepted(const std::string& text) {
  const size_t at = text.find_first_of("eE");
  const long exponent = at == std::string::npos ? 0 : std::strtol(text.c_str() + at + 1, nullptr, 10);
  if (exponent >= 9999 || exponent <= -9999) return false;
  // The mantissa without its sign, its zeros after the point (each counted
  // in power) and every digit after the leading one but the place holders
  // before the point: a number of one significant digit whose power of ten
  // is the text's, so that strtod reads it exactly enough to compare.
  std::string lead;
  long power = exponent;
  bool point = false, significant = false;
  for (char ch : text.substr(0, at)) {
    if (ch == '.') {
      point = true;
      lead += ch;
    } else if (ch < '0' || ch > '9') {
      continue;
    } else if (point && ch == '0') {
      --power;
    } else if (significant) {
      if (!point) lead += '0';
    } else {
      significant = ch != '0';
      lead += ch;
    }
  }
  const double mantissa = std::strtod(lead.c_str(), nullptr);
  if (mantissa == 0) return power <= 38;
  const double value = std::strtod((lead + "e" + std::to_string(power)).c_str(), nullptr);
  return value < (mantissa < 1 ? 1e38 : 1e39);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64) return 0;  // keeps the regex cheap; fields are 3 or 4 wide
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<double> number = quelt::NumberSyntaxCheck(text);

  const bool blanksOnly = text.find_first_not_of(' ') == std::string::npos;
  const bool grammar = blanksOnly || std::regex_match(text, kGrammar);
  FUZZ_CHECK(number.has_value() == (grammar && (blanksOnly || SizeAccepted(text))));
  if (!number) return 0;
  FUZZ_CHECK(*number == quelt::ConvertNumber(text).value);
  // The conversion keeps 40 significant digits; the C library keeps them all.
  const double expected = std::strtod(text.c_str(), nullptr);
  FUZZ_CHECK(std::isfinite(expected));
  if (!blanksOnly) FUZZ_CHECK(std::fabs(*number - expected) <= 1e-15 * std::fabs(expected));
  return 0;
}
