// The ways a normal run ends, once an editor has said how it ended.
#pragma once

#include <optional>

#include "driver/run.h"
#include "screens/editors.h"

namespace quelt {

// Esc: nothing is written. F10: the start-up file is written first. Either
// way the screen goes back to 80 columns, cleared, and the console ends.
// After F10: what could not be completed once the new file was in place,
// as the error stop to give; empty when all was.
[[nodiscard]] std::optional<ErrorStop> EndRun(Run& run, EditorEnding ending);

}  // namespace quelt
