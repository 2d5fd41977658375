// Entry of one short number field on an editor screen.
#pragma once

#include <cstdint>

#include "console/text_console.h"

namespace quelt {

// Where the field lies on the screen.
struct FieldPlace {
  int row = 1;
  int column = 1;
  int width = 1;  // the last position always stays blank
};

// How an entry ended.
enum class FieldEnding {
  kValue,      // Enter on a number: its value, rounded to an integer
  kKeep,       // Enter on a blank field: the value stays as it was
  kReset,      // Esc: the built-in value
  kBadNumber,  // Enter on a number that does not fit a 16-bit integer
};

struct FieldOutcome {
  FieldEnding ending = FieldEnding::kKeep;
  int16_t value = 0;  // kValue only: halves rounded away from zero
  bool operator==(const FieldOutcome&) const = default;
};

// Shows the field blank and reads keys until Enter or Esc, in the colours
// the caller set. A text the number check rejects is answered with a tone
// and a fresh entry; only the Esc key is Esc, so a typed -27 is a value.
FieldOutcome FieldEntry(TextConsole& console, const FieldPlace& place);

}  // namespace quelt
