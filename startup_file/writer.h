// The start-up file's writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_services.h"
#include "shared/run_state.h"
#include "startup_file/place.h"

namespace quelt {

// Writes KORVANE.XNI from the run state, flushed to the disk, and puts it
// in the place of KORVANE.INI; notes the file written in
// state.startupFileWritten. Draws nothing and does not end the run. A
// failure before the new file holds the name is an error stop; one after it
// comes back as the error stop to give, which says so (empty when all went
// well).
[[nodiscard]] std::optional<ErrorStop> WriteStartupFile(FileServices& files, RunState& state);
// The same where the caller has found the start-up file already, once for
// its reading and its write (FindStartupFile, or the reading's
// OpenedStartupFile::location()).
[[nodiscard]] std::optional<ErrorStop> WriteStartupFile(FileServices& files, RunState& state,
                                                        const StartupFileLocation& location);

// The lines the writer writes for `state` on `date` ("01-04-2027"), each
// without its line end.
std::vector<std::string> WrittenLines(const RunState& state, std::string_view date);

}  // namespace quelt
