// Syntax check for typed numbers: one left-to-right pass with flags and
// counters, then the value from the same conversion the start-up file uses.
#include "shared/number_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/number_conversion.h"

namespace quelt {
namespace {

// Counters stop at +-9999 and a number that reaches that bound is rejected,
// since its true size is then unknown (typed fields hold 3 characters).
constexpr int kCounterLimit = 9999;

struct ScanState {
  bool started = false;
  bool pointSeen = false;
  bool exponentSeen = false;
  bool trailingBlank = false;
  bool mantissaDigitSeen = false;
  bool exponentDigitSeen = false;
  bool significantDigitSeen = false;
  int16_t magnitude = 0;  // place of the leading significant digit
  int16_t exponentSign = 1;
  int16_t exponentValue = 0;
};

int16_t Saturate(int value) {
  return static_cast<int16_t>(std::clamp(value, -kCounterLimit, kCounterLimit));
}

// A sign leads the number or directly follows the exponent letter.
bool ScanSign(ScanState& s, std::string_view text, std::size_t i) {
  if (!s.started) {
    s.started = true;
    return true;
  }
  if (i == 0 || (text[i - 1] != 'E' && text[i - 1] != 'e')) return false;
  if (text[i] == '-') s.exponentSign = -1;
  return true;
}

bool ScanPoint(ScanState& s) {
  if (s.pointSeen || s.exponentSeen) return false;
  s.pointSeen = true;
  s.started = true;
  return true;
}

bool ScanExponentLetter(ScanState& s) {
  if (!s.mantissaDigitSeen || s.exponentSeen) return false;
  s.exponentSeen = true;
  return true;
}

void ScanDigit(ScanState& s, int digit) {
  s.started = true;
  if (s.exponentSeen) {
    s.exponentDigitSeen = true;
    s.exponentValue = Saturate(s.exponentValue * 10 + digit);
    return;
  }
  s.mantissaDigitSeen = true;
  if (s.significantDigitSeen && !s.pointSeen) {
    s.magnitude = Saturate(s.magnitude + 1);
  } else if (digit != 0) {
    s.significantDigitSeen = true;
  } else if (s.pointSeen) {
    s.magnitude = Saturate(s.magnitude - 1);
  }
}

// Returns false when the character at position i makes the text bad.
bool ScanCharacter(ScanState& s, std::string_view text, std::size_t i) {
  const char ch = text[i];
  if (s.trailingBlank && ch != ' ') return false;
  if (ch == ' ') {
    if (s.started) s.trailingBlank = true;
    return true;
  }
  if (ch == '+' || ch == '-') return ScanSign(s, text, i);
  if (ch == '.') return ScanPoint(s);
  if (ch == 'E' || ch == 'e') return ScanExponentLetter(s);
  if (ch >= '0' && ch <= '9') {
    ScanDigit(s, ch - '0');
    return true;
  }
  return false;
}

bool SizeAccepted(const ScanState& s) {
  if (s.exponentValue >= kCounterLimit) return false;
  if (s.magnitude >= kCounterLimit || s.magnitude <= -kCounterLimit) return false;
  return s.exponentValue * s.exponentSign + s.magnitude <= kLargestExponent;
}

bool Complete(const ScanState& s) {
  if (s.exponentSeen && !s.exponentDigitSeen) return false;
  if (s.started && !s.mantissaDigitSeen) return false;
  return SizeAccepted(s);
}

}  // namespace

std::optional<double> NumberSyntaxCheck(std::string_view text) {
  ScanState state;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!ScanCharacter(state, text, i)) return std::nullopt;
  }
  if (!Complete(state)) return std::nullopt;
  return state.mantissaDigitSeen ? ConvertNumber(text).value : 0;
}

}  // namespace quelt
