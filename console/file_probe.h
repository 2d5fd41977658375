// The file-existence probe: whether an ordinary file of a given name is in
// the current directory, without opening it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_system.h"

namespace quelt {

constexpr int16_t kFileFound = 0;
constexpr int16_t kFileMissing = 2;

// The name ends at its first blank, control character or separator. A name
// holding "*" or "?", or naming anything but an ordinary file (a directory,
// FIFO, socket or device), gives kFileMissing. A symbolic link to an
// ordinary file counts.
void FileExists(FileSystem& fileSystem, int16_t& status, std::string_view name);

}  // namespace quelt
