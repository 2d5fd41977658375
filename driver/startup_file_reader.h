// The start-up file's reader.
#pragma once

#include "console/file_services.h"
#include "shared/run_state.h"

namespace quelt {

// Overlays state.CurrentAttributes with the item lines of KORVANE.INI and
// sets REPLACE when the file says so. A value beyond 16 bits stops the run
// with "Overflow".
void ReadStartupFile(FileServices& files, RunState& state);

}  // namespace quelt
