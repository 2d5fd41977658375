// The start-up file KORVANE.INI: its reader and its writer.
#pragma once

#include <cstdint>
#include <string>

#include "driver/run.h"

namespace quelt {

constexpr const char* kStartupFileName = "KORVANE.INI";
constexpr const char* kScratchFileName = "KORVANE.XNI";

// Overlays CurrentAttributes and may set REPLACE from an existing file.
void ReadStartupFile(Run& run);
// Writes KORVANE.XNI, puts it in the place of KORVANE.INI and ends the run.
[[noreturn]] void WriteStartupFile(Run& run);

// For a signal handler: removes KORVANE.XNI while a write that has not yet
// finished owns the name, so a signal mid-write leaves nothing behind.
// Async-signal-safe; does nothing at any other time.
void RemoveScratchFileNow() noexcept;

// The decimal digits of a value, "-" in front when negative.
std::string NumberText(int16_t value);

}  // namespace quelt
