// One left-to-right scanner for numbers in field text: decimal numbers with
// an optional E/D exponent, and &H / &O / & integers in base 16 or 8.
#include "shared/number_conversion.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>
#include <optional>

namespace quelt {
namespace {

constexpr int kEnd = -1;
// More digits than a double can tell apart; the rest only count magnitude.
constexpr int kMaxDigits = 40;
// Exponent digits stop adding here, so no integer can overflow, yet the
// value stays far beyond any exponent the text length could offset.
constexpr int64_t kExponentLimit = 1'000'000'000'000'000;
constexpr int kLargestDoubleExponent = 307;
constexpr uint32_t kLargestRadixValue = 0xFFFF;
// Up to this many digits a whole number is exact in a double (10^15 < 2^53).
constexpr int kExactDigits = 15;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n'; }

int Upper(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

// The value of ch as a digit in base 8, 10 or 16, or -1.
int DigitValue(int ch, int base) {
  if (ch >= '0' && ch <= '9') return ch - '0' < base ? ch - '0' : -1;
  ch = Upper(ch);
  int value = -1;
  if (ch >= '0' && ch <= '9') value = ch - '0';
  if (ch >= 'A' && ch <= 'F') value = ch - 'A' + 10;
  return value < base ? value : -1;
}

// Reads the text one character at a time, passing over blanks wherever they
// stand, because the reader ignores them inside numbers too.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) { SkipBlanks(); }

  int Peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : kEnd; }
  void Advance() {
    ++pos_;
    SkipBlanks();
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// After "&": "H" hex, "O" or nothing octal; a 16-bit pattern is signed.
ConvertedNumber ScanRadix(Cursor& in) {
  int base = 8;
  const int letter = Upper(in.Peek());
  if (letter == 'H' || letter == 'O') {
    base = letter == 'H' ? 16 : 8;
    in.Advance();
  }
  uint32_t value = 0;
  bool overflow = false;
  for (int digit; (digit = DigitValue(in.Peek(), base)) >= 0; in.Advance()) {
    if (overflow) continue;  // keep consuming; the value no longer matters
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    overflow = value > kLargestRadixValue;
  }
  if (overflow) return {0, true};
  const int signedValue = value > 0x7FFF ? static_cast<int>(value) - 0x10000
                                          : static_cast<int>(value);
  return {static_cast<double>(signedValue), false};
}

// Significant digits of the mantissa; their value is digits * 10^shift.
struct Mantissa {
  char digits[kMaxDigits];  // the first `count` are set
  int count = 0;
  int64_t shift = 0;
  int64_t whole = 0;  // the digits as an integer while there are few of them

  void Add(int digit, bool afterPoint) {
    if (afterPoint) --shift;
    if (count == 0 && digit == 0) return;  // a leading zero: only its place counts
    if (count == kMaxDigits) {
      ++shift;  // a dropped digit still counts for the magnitude
      return;
    }
    if (count < kExactDigits) whole = whole * 10 + digit;
    digits[count++] = static_cast<char>('0' + digit);
  }
};

// Digits with at most one point; a second point ends the number.
Mantissa ScanMantissa(Cursor& in) {
  Mantissa mantissa;
  bool pointSeen = false;
  for (int ch = in.Peek();; ch = in.Peek()) {
    if (ch >= '0' && ch <= '9') {
      mantissa.Add(ch - '0', pointSeen);
    } else if (ch == '.' && !pointSeen) {
      pointSeen = true;
    } else {
      return mantissa;
    }
    in.Advance();
  }
}

// "E" or "D", an optional sign and digits; without digits it counts as 0.
int64_t ScanExponent(Cursor& in) {
  const int letter = Upper(in.Peek());
  if (letter != 'E' && letter != 'D') return 0;
  in.Advance();
  int64_t sign = 1;
  const int ch = in.Peek();
  if (ch == '+' || ch == '-') {
    sign = ch == '-' ? -1 : 1;
    in.Advance();
  }
  int64_t exponent = 0;
  for (int digit; (digit = DigitValue(in.Peek(), 10)) >= 0; in.Advance()) {
    exponent = std::min(exponent * 10 + digit, kExponentLimit);
  }
  return sign * exponent;
}

// Builds "<digits>e<exponent>" and lets the library round it correctly.
// The text has no decimal point, so no locale can change its reading; a
// result too small for a double comes back as 0 or subnormal.
double MantissaValue(const Mantissa& mantissa, int64_t exponent) {
  // A whole number of up to 15 digits is exact in a double as it stands.
  if (mantissa.shift + exponent == 0 && mantissa.count <= kExactDigits) return static_cast<double>(mantissa.whole);
  char text[kMaxDigits + 24];
  char* end = std::copy(mantissa.digits, mantissa.digits + mantissa.count, text);
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, mantissa.shift + exponent).ptr;
  double value = 0;
  const std::from_chars_result result = std::from_chars(text, end, value);
  // Out of range only below the smallest subnormal: the value is then 0.
  return result.ec == std::errc() ? value : 0;
}

ConvertedNumber ScanDecimal(Cursor& in) {
  bool negative = false;
  const int ch = in.Peek();
  if (ch == '+' || ch == '-') {
    negative = ch == '-';
    in.Advance();
  }
  const Mantissa mantissa = ScanMantissa(in);
  const int64_t exponent = ScanExponent(in);
  if (mantissa.count == 0) return {0, false};
  // Place of the leading digit: 1E38 has 38, 10E38 and 0.1E40 have 39.
  const int64_t leadingPlace = mantissa.count - 1 + mantissa.shift + exponent;
  // Beyond the limit the value is still given (infinite past a double's
  // range): a typed number accepted by the syntax check needs it.
  const bool overflow = leadingPlace > kLargestExponent;
  const double value = leadingPlace > kLargestDoubleExponent ? HUGE_VAL : MantissaValue(mantissa, exponent);
  return {negative ? -value : value, overflow};
}

}  // namespace

ConvertedNumber ConvertNumber(std::string_view text) {
  // A field of digits alone, what the writer makes, needs none of the rules
  // below: the library reads it. Reading a large file measured twice as
  // fast this way (bench/README.md).
  constexpr size_t kWholeDigits = 9;  // no overflow of int
  if (!text.empty() && text.size() <= kWholeDigits &&
      std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    int whole = 0;
    std::from_chars(text.data(), text.data() + text.size(), whole);
    return {static_cast<double>(whole), false};
  }
  Cursor in(text);
  // "&" forms are unsigned patterns, so they are recognised only at the start.
  if (in.Peek() == '&') {
    in.Advance();
    return ScanRadix(in);
  }
  return ScanDecimal(in);
}

std::optional<int16_t> RoundToInteger(double value) {
  const double rounded = std::round(value);  // halves away from zero
  // NaN fails the range test too.
  if (!(rounded >= -32768 && rounded <= 32767)) return std::nullopt;
  return static_cast<int16_t>(rounded);
}

}  // namespace quelt
