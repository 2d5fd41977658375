// What a write of the start-up file would be refused for, looked at before
// anything is written: a command without a screen (quelt --set, also as a
// dry run) has no reason to make KORVANE.XNI first and refuse later.
#pragma once

#include <optional>

#include "console/error_stop.h"
#include "shared/run_state.h"
#include "startup_file/place.h"

namespace quelt {

// The start-up file as the reader left it in `state`, at `location` (found
// once for the reading and the write; through a link, the target's): a
// name that holds no ordinary file (a FIFO, a directory, a link that leads
// to none), a read-only file
// (judged by
// its bits alone, as F10 judges it, so root is refused too), a directory
// that cannot be written (no permission, a read-only file system), a lock
// file that cannot be used (a link, not an ordinary file, not readable) or
// a directory under the scratch file's name. The error stop to give,
// naming the path and the reason; empty when the write may go ahead. Only
// looks: nothing is made or changed. The writer still checks everything
// again as it goes, for what changes in between.
std::optional<ErrorStop> WriteRefusal(const StartupFileLocation& location, const RunState& state);

}  // namespace quelt
