// Entry of one short number field on an editor screen.
#pragma once

#include <cstdint>
#include <optional>

#include "console/text_console.h"
#include "shared/run_state.h"

namespace quelt {

// Shows the field blank on row SelectedItem + 2 from FieldColumn and reads
// keys until Enter or Esc, in the colours the caller set. On return,
// state.field holds one of three endings:
//   Esc:                       FieldValue -27, BadNumber false;
//   Enter on a blank field:    FieldValue 0, BadNumber as it was;
//   Enter on a number:         its FieldValue, BadNumber false.
// A text the number check rejects is answered with a tone and a fresh entry.
void FieldEntry(TextConsole& console, RunState& state);

// How the editors read the endings back. Only the Esc key is Esc: a typed
// -27 is a value like any other.
bool EndedWithEsc(const FieldVariables& field);
// The typed number rounded to an integer (halves away from zero), or `kept`
// when the field was left blank; empty when the typed number does not fit a
// 16-bit integer, which the editors refuse like any other illegal value.
std::optional<int16_t> EnteredValue(const FieldVariables& field, int16_t kept);

}  // namespace quelt
