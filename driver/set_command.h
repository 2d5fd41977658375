// quelt --set: values put into the start-up file without a screen, read and
// written exactly as a run with F10 reads and writes it, and only when a
// value differs from what the file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/error_stop.h"
#include "driver/command_line.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace quelt {

struct ItemValue {
  Item item{1};
  int16_t value = 0;  // the attribute for `kind`
  DisplayKind kind = DisplayKind::kSingleColourMonitor;
};

struct SetJob {
  // The display kind the write is made as, F10 on it (its values are those
  // named without a kind); none when every value names its own kind, or
  // only the edit mode is set: the file's "%C" line then stays as it was.
  std::optional<DisplayKind> kind;
  std::vector<ItemValue> values;
  std::optional<EditMode> editMode;
  bool dryRun = false;
  bool diff = false;  // the file's lines before and after go into the answer
  // How messages name the working directory (RunState::directoryShown).
  std::string directoryShown;
};

// Whether the command line's settings need a display kind: some value
// names none (KIND.ITEM=VALUE names its own).
bool NeedsDisplayKind(const Options& options);

// The job the command line's settings ask for on `kind` (each value on its
// own kind where it names one); the usage error for a value the editors
// would refuse, "" when every value is legal.
std::string MakeSetJob(const Options& options, std::optional<DisplayKind> kind, SetJob& job);

// One value the job changed: an item's on its kind, or the edit mode.
struct SetChange {
  std::optional<Item> item;  // empty: the edit mode
  DisplayKind kind = DisplayKind::kSingleColourMonitor;  // items only
  int16_t from = 0;  // items only
  int16_t to = 0;
  EditMode fromMode = EditMode::kInsert;  // the edit mode only
  EditMode toMode = EditMode::kInsert;
};

struct SetReport {
  int status = 0;     // 0 done (changed or unchanged); 1 an error stop
  bool created = false;             // there was no file: one is made (or would be, in a dry run)
  std::vector<SetChange> changes;   // what differs from the file, in the order said
  bool changed = false;             // the new file is in place (in a dry run: would be written)
  std::optional<ErrorStop> stop;    // the error stop, as in `error`
  // When there is a change: the start-up file's lines before it (none
  // without a file) and as they are written (or would be, in a dry run).
  std::vector<std::string> before;
  std::vector<std::string> after;
  std::string text;   // for standard output: "unchanged", or one line per change made (in a dry run, that would be)
  // For standard error: the error stop, with its detail, each line made
  // printable already (bytes from outside, names and link texts, escaped).
  std::string error;
};

// Reads KORVANE.INI in fileSystem's directory as a run does, puts the job's
// values in for its kind and, when anything differs (or there is no file
// yet), writes it with F10's writer as F10 on that kind would. The other
// kinds' values and the items not named stay as read. Before anything is
// written it looks at what would refuse the write (a read-only file, a
// directory it cannot write, a lock file it cannot use) and refuses then,
// with nothing made; a dry run looks and refuses the same, says the same
// changes otherwise, and writes nothing. When a step after the exchange fails, the new
// file is in place: the changes are told all the same, with status 1 and
// the error stop that says what was not completed.
SetReport RunSetJob(FileSystem& fileSystem, const Clock& clock, const SetJob& job);

}  // namespace quelt
