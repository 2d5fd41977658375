// What the new start-up file keeps of the old one, set on the scratch file
// through its descriptor before it is closed: owner and group (as far as the
// program may set them), the permission bits without set-user-ID and
// set-group-ID, the access ACL and the user's extended attributes.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/file_system.h"

namespace quelt {

// `old` is the old file's status, `oldFd` a descriptor of it; a failure
// names the new file `shown`.
void CopyFileMetadata(FileSystem& fileSystem, int oldFd, const struct stat& old, int newFd,
                      const std::string& shown);

// The permission bits the new file takes from the old one.
constexpr mode_t KeptMode(mode_t oldMode) { return oldMode & 01777; }

}  // namespace quelt
