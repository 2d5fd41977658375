// Number conversion shared by the start-up file reader and field entry: the
// text of a field becomes a double, and a double becomes a 16-bit integer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quelt {

// The largest place a number's leading significant digit may stand at:
// 1E38 is the largest power of ten a value may reach.
constexpr int kLargestExponent = 38;

// On overflow a decimal value is still given (infinite beyond a double's
// range); the & forms then give 0.
struct ConvertedNumber {
  double value = 0;
  bool overflow = false;
};

// Converts text as the start-up file reader reads a field.
ConvertedNumber ConvertNumber(std::string_view text);

// Rounds to the nearest integer, halves away from zero; empty when the result
// leaves -32768..32767 (also for NaN or infinity).
std::optional<int16_t> RoundToInteger(double value);

}  // namespace quelt
