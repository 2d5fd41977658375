// The function-key panel that both attribute editors show on their left side.
#pragma once

#include "console/text_console.h"

namespace quelt {

// Writes rows 2 to 16 from the cursor at row 2, column 1, in the colours the
// caller chose, each line shifted right by columnOffset blanks. Leaves the
// cursor at row 17, column 1.
void MenuPanel(TextConsole& console, int columnOffset);

}  // namespace quelt
