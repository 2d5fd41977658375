// Putting a complete KORVANE.XNI in the place of the start-up file so that
// the name always holds a whole file, and nothing but this run's own files
// ever takes it.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "shared/run_state.h"
#include "startup_file/common.h"

namespace quelt {

// The old file as the writer found it at F10: open, and as it was read.
struct OldStartupFile {
  int fd = -1;
  FileIdentity read;
};

// Where the replace works: the start-up file's directory and name there,
// and the two names as messages show them.
struct ReplacePlace {
  FileSystem& directory;
  const std::string& name;
  const std::string& shown;
  const std::string& scratchShown;
  // How a single step's failure names the directory before a name: the
  // path the user gave it ("DIR/"), or empty at F10, which names the bare
  // name (and "." for the directory itself).
  const std::string& directoryNamed;
  // A file open in the directory, to flush the directory through its file
  // system where the directory itself cannot be opened for reading.
  int fileInDirectory = -1;
};

// The closed KORVANE.XNI (`scratch`: its status, the file still held open)
// takes the start-up file's name: exchanged with `old`, when there was a
// file at start, else only where no file of that name has appeared since.
// Before, KORVANE.XNI must still be the file written and the start-up name
// the old file as it was read; after, the start-up name must be the new
// file and KORVANE.XNI the old one, before that goes. On a mismatch what was
// done is undone where it can be, and the run stops with "File already
// exists" saying what was found. Once the new file holds the name, a step
// that fails (the directory's flush, the old copy's removal) stops nothing:
// it comes back as the error stop to give, saying that the new settings are
// in place and what could not be completed; empty when everything was. The
// signals that end a run are held from just before the names change to the
// end of the process, so that a run that changed them always tells so.
[[nodiscard]] std::optional<ErrorStop> ReplaceStartupFile(const ReplacePlace& place, const struct stat& scratch,
                                                          const OldStartupFile* old);

// The error stop for a step that failed once the new file held the name
// `shown`: "<shown> is the new file: the new settings are in place [and
// flushed to the disk], but <what>".
ErrorStop NotCompleted(ErrorCode code, StartupFileStep step, const std::string& shown, bool flushed,
                       const std::string& what);

// "changed since it was read; the new settings are in ..."
std::string ChangedSinceRead(const std::string& shown, const std::string& scratchShown);

}  // namespace quelt
