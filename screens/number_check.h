// Syntax check for a number typed into an attribute field.
#pragma once

#include "shared/run_state.h"

namespace quelt {

// Decides whether field.FieldText is a well-formed decimal number of bounded
// size; sets field.BadNumber and field.FieldValue.
void NumberSyntaxCheck(FieldVariables& field);

}  // namespace quelt
