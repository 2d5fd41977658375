// What the start-up file's reader, writer and replace share: the two file
// names, the file number, and the error places of their steps, shown as
// 0012:XXXX by the error stop.
#pragma once

#include <cstdint>

#include "console/error_stop.h"

namespace quelt {

constexpr const char* kStartupFileName = "KORVANE.INI";
constexpr const char* kScratchFileName = "KORVANE.XNI";
constexpr int kStartupFileNumber = 1;

constexpr uint16_t kStartupFileModule = 0x0012;
enum StartupFileStep : uint16_t {
  kOpenForReading = 1,
  kReadLine,
  kConvertField,
  kCloseAfterReading,
  kCreateScratch,
  kWriteScratch,
  kCloseScratch,
  kCheckOldFile,
  kOldFileReadOnly,
  kCopyPermissions,
  kSwapFiles,
  kPlaceNewFile,
  kRemoveScratchName,
  kSyncDirectory,
  kRemoveOldCopy,
};

inline ErrorPlace StartupFilePlace(StartupFileStep step) { return {kStartupFileModule, step}; }

// Runs one step through the file services; a failure keeps its message and
// detail but names this step as its place.
template <typename StepBody>
auto AtStep(StartupFileStep step, StepBody&& body) {
  try {
    return body();
  } catch (ErrorStop& stop) {
    stop.place = StartupFilePlace(step);
    throw;
  }
}

}  // namespace quelt
