// Whether the start-up file changed since it was read. Its times can be put
// back by anyone who may write it (touch -d), its change time only moves on
// and also moves for a change of status alone (a chmod, an attribute, a
// new hard link): so the bytes decide, by their count and hash against the
// reading's digest, where the reading took them all; the status, change
// time included, only where a 1Ah mark ended the reading early.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "console/byte_hash.h"
#include "platform/file_system.h"
#include "shared/run_state.h"

namespace quelt {

inline ContentDigest DigestOf(const ByteHasher& hasher) { return {hasher.count(), hasher.Hash()}; }

// The old file, open as `fd` (at its start) with status `now`, is the file
// the run read (the same device and inode) and still holds what was read.
// A failing read stops the run, naming `shown`.
bool SameAsRead(FileSystem& fileSystem, int fd, const struct stat& now, const RunState& state,
                const std::string& shown);

// The bytes the run read, read again through a descriptor of their own on
// the file open as `fd`, which must be the file read: what the digest
// covers (the whole file, or up to a little past the 1Ah mark that ended the
// reading), when they are still those bytes; nothing when they are not
// (another file in `name`'s place, without /proc, counts as a change). A
// failing open or read stops the run, naming `shown`. Holds no more bytes
// than the reading took (at most 1 MiB).
std::optional<std::string> BytesAsRead(FileSystem& fileSystem, int fd, const std::string& name,
                                       const RunState& state, const std::string& shown);

}  // namespace quelt
