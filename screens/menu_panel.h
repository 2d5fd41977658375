// The function-key panel that both attribute editors show on their left side.
#pragma once

#include <string_view>

#include "console/text_console.h"

namespace quelt {

// Writes rows 2 to 16 from the cursor at row 2, column 1, in the colours the
// caller chose, each line shifted right by columnOffset blanks. Leaves the
// cursor at row 17, column 1.
void MenuPanel(TextConsole& console, int columnOffset);

// The text the panel writes on screen row `row` (before the offset); empty
// for a row it leaves alone.
std::string_view MenuPanelLine(int row);

}  // namespace quelt
