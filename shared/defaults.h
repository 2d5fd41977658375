// The built-in attribute values of the eight screen items for the three
// display kinds.
#pragma once

#include "shared/run_state.h"

namespace quelt {

// Fills defaultAttributes from the built-in table, item by item and kind by
// kind, copying each value at once into currentAttributes.
void FillBuiltinAttributes(RunState& state);

// The built-in value of one cell.
int16_t BuiltinAttribute(DisplayKind kind, int item);

}  // namespace quelt
