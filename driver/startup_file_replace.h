// Putting a complete KORVANE.XNI in the place of KORVANE.INI so that the
// name always holds a whole file, and the scratch file's clean-up when a
// signal ends the run in the middle of a write.
#pragma once

#include "platform/file_system.h"

namespace quelt {

// The closed KORVANE.XNI takes the name KORVANE.INI: in place of the old
// file when one was found at start (which must still be an ordinary,
// writable file), else only where no file of that name has appeared since.
void ReplaceStartupFile(FileSystem& fileSystem, bool startupFileFound);

// While it lives, a signal that ends the run removes KORVANE.XNI: from just
// before the file is made until the replace is over.
class ScratchNameClaim {
 public:
  explicit ScratchNameClaim(FileSystem& fileSystem);
  ~ScratchNameClaim();
  ScratchNameClaim(const ScratchNameClaim&) = delete;
  ScratchNameClaim& operator=(const ScratchNameClaim&) = delete;
};

// For a signal handler: removes KORVANE.XNI while a claim is held.
// Async-signal-safe; does nothing at any other time.
void RemoveScratchFileNow() noexcept;

}  // namespace quelt
