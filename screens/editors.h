// The two attribute editors. Each draws its screen and runs the menu's key
// loop until the user ends it; the driver then acts on how it ended.
#pragma once

#include "console/text_console.h"
#include "shared/run_state.h"

namespace quelt {

enum class EditorEnding {
  kQuit,   // Esc: nothing is to be written
  kWrite,  // F10: the start-up file is to be written
};

// The multi-colour monitor's values; the driver has set that kind in state.
EditorEnding ColourAttributeEditor(TextConsole& console, RunState& state);
EditorEnding MonochromeAttributeEditor(TextConsole& console, RunState& state);

}  // namespace quelt
