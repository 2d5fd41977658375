// Syntax check for typed numbers: one left-to-right pass with flags and
// counters, then the value from the same conversion the start-up file uses.
#include "screens/number_check.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "shared/number_conversion.h"

namespace quelt {
namespace {

// Counters stop at +-9999 and a number that reaches that bound is rejected,
// since its true size is then unknown (typed fields hold 3 characters).
constexpr int kCounterLimit = 9999;

struct ScanState {
  bool Started = false;
  bool PointSeen = false;
  bool ExponentSeen = false;
  bool TrailingBlank = false;
  bool MantissaDigitSeen = false;
  bool ExponentDigitSeen = false;
  bool SignificantDigitSeen = false;
  int16_t Magnitude = 0;  // place of the leading significant digit
  int16_t ExponentSign = 1;
  int16_t ExponentValue = 0;
};

int16_t Saturate(int value) {
  return static_cast<int16_t>(std::clamp(value, -kCounterLimit, kCounterLimit));
}

// A sign leads the number or directly follows the exponent letter.
bool ScanSign(ScanState& s, std::string_view text, std::size_t i) {
  if (!s.Started) {
    s.Started = true;
    return true;
  }
  if (i == 0 || (text[i - 1] != 'E' && text[i - 1] != 'e')) return false;
  if (text[i] == '-') s.ExponentSign = -1;
  return true;
}

bool ScanPoint(ScanState& s) {
  if (s.PointSeen || s.ExponentSeen) return false;
  s.PointSeen = true;
  s.Started = true;
  return true;
}

bool ScanExponentLetter(ScanState& s) {
  if (!s.MantissaDigitSeen || s.ExponentSeen) return false;
  s.ExponentSeen = true;
  return true;
}

void ScanDigit(ScanState& s, int digit) {
  s.Started = true;
  if (s.ExponentSeen) {
    s.ExponentDigitSeen = true;
    s.ExponentValue = Saturate(s.ExponentValue * 10 + digit);
    return;
  }
  s.MantissaDigitSeen = true;
  if (s.SignificantDigitSeen && !s.PointSeen) {
    s.Magnitude = Saturate(s.Magnitude + 1);
  } else if (digit != 0) {
    s.SignificantDigitSeen = true;
  } else if (s.PointSeen) {
    s.Magnitude = Saturate(s.Magnitude - 1);
  }
}

// Returns false when the character at position i makes the text bad.
bool ScanCharacter(ScanState& s, std::string_view text, std::size_t i) {
  const char ch = text[i];
  if (s.TrailingBlank && ch != ' ') return false;
  if (ch == ' ') {
    if (s.Started) s.TrailingBlank = true;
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
  if (s.ExponentValue >= kCounterLimit) return false;
  if (s.Magnitude >= kCounterLimit || s.Magnitude <= -kCounterLimit) return false;
  return s.ExponentValue * s.ExponentSign + s.Magnitude <= kLargestExponent;
}

bool Complete(const ScanState& s) {
  if (s.ExponentSeen && !s.ExponentDigitSeen) return false;
  if (s.Started && !s.MantissaDigitSeen) return false;
  return SizeAccepted(s);
}

}  // namespace

void NumberSyntaxCheck(FieldVariables& field) {
  field.BadNumber = true;
  field.FieldValue = 0;
  const std::string_view text = field.FieldText;
  ScanState state;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!ScanCharacter(state, text, i)) return;
  }
  if (!Complete(state)) return;
  field.BadNumber = false;
  if (state.MantissaDigitSeen) field.FieldValue = ConvertNumber(text).value;
}

}  // namespace quelt
