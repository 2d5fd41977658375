// Until the start-up file reader and writer exist: the built-in tables stand
// and F10 ends the run without writing.
#include "driver/endings.h"
#include "driver/startup_file.h"

namespace quelt {

void ReadStartupFile(Run&) {}

void WriteStartupFile(Run& run) { QuitWithoutWriting(run); }

std::string NumberText(int16_t value) { return std::to_string(value); }

}  // namespace quelt
