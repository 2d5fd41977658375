// Fuzz target: the number conversion of start-up file fields. Any text gives
// overflow or a finite value no larger than 1E39, and rounding succeeds for
// every value inside the 16-bit range.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "shared/number_conversion.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const quelt::ConvertedNumber number = quelt::ConvertNumber(text);
  if (number.overflow) return 0;
  FUZZ_CHECK(std::isfinite(number.value));
  FUZZ_CHECK(std::fabs(number.value) <= 1e39);  // 39 nines round up to 1E39 in a double
  const auto rounded = quelt::RoundToInteger(number.value);
  if (std::fabs(number.value) < 32767) FUZZ_CHECK(rounded.has_value());
  if (rounded) FUZZ_CHECK(std::fabs(*rounded - number.value) <= 0.5);
  return 0;
}
