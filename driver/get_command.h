// quelt --get ITEM...: values read back from the start-up file as a run
// reads it (the built-in ones where it has none, or there is no file), each
// in the form --set takes, so that the output can be given back to --set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "shared/display_kind.h"

namespace quelt {

struct GetJob {
  std::optional<DisplayKind> kind;  // the display kind whose values are read; none when only the edit mode is asked for
  std::vector<GetItem> items;  // in the order asked
  std::string directoryShown;  // how messages name the working directory
  bool list = false;       // --list: every value of every kind, then the edit mode, after the items
};

struct GetReport {
  int status = 0;       // 0 read; 1 the file would stop a run, or cannot be read
  bool found = true;    // there was a start-up file: without one, the values are the built-in ones
  std::string text;     // standard output: per item its value ("15/1", "112", "insert"), for all one
                        // "LETTER=VALUE" line per element in menu order; for the list one "KIND.LETTER=VALUE"
                        // line per element of each kind (adapter, single, multi), then "edit-mode=MODE"
  std::string error;    // standard error: the error stop, or a note on a value --set would refuse;
                        // each line made printable already
};

// The values of KORVANE.INI in fileSystem's directory, read as a run reads
// it; without a file, the built-in ones, with a note that says so.
GetReport RunGetJob(FileSystem& fileSystem, const Clock& clock, const GetJob& job);

// The values of the file `path` (--file: "-" standard input, a pipe behind
// /dev/fd/N), read as --check reads it; `shown` is how messages name it. A
// file that is not there cannot be read.
GetReport RunGetJobOn(const std::string& path, const std::string& shown, const GetJob& job);

}  // namespace quelt
