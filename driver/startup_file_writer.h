// The start-up file's writer.
#pragma once

#include <cstdint>
#include <string>

#include "console/file_services.h"
#include "shared/run_state.h"

namespace quelt {

// Writes KORVANE.XNI from the run state, flushed to the disk, and puts it
// in the place of KORVANE.INI; notes the file written in
// state.StartupFileWritten. Draws nothing and does not end the run.
void WriteStartupFile(FileServices& files, RunState& state);

// The decimal digits of a value, "-" in front when negative.
std::string NumberText(int16_t value);

}  // namespace quelt
