// Whether the start-up file changed since it was read. Its times can be put
// back by anyone who may write it (touch -d), its change time only moves on
// and also moves for a change of status alone (a chmod, an attribute, a
// new hard link): so the bytes decide where the reader kept them all, and
// the status, change time included, only for a file too large to keep.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/file_system.h"
#include "shared/run_state.h"

namespace quelt {

// The old file, open as `fd` (at its start) with status `now`, is the file
// the run read (the same device and inode) and still holds what was read.
// A failing read stops the run, naming `shown`.
bool SameAsRead(FileSystem& fileSystem, int fd, const struct stat& now, const RunState& state,
                const std::string& shown);

}  // namespace quelt
