// Where F10 puts the new start-up file: the directory and name of the file
// KORVANE.INI stands for, through symbolic links only where the rule of
// sticky directories would let the kernel follow them.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace quelt {

struct StartupFileLocation {
  std::unique_ptr<FileSystem> owned;  // set when the file is in another directory
  FileSystem* directory = nullptr;
  std::string name;   // the file's name in that directory
  std::string shown;  // for messages: "KORVANE.INI", or "KORVANE.INI -> its link's text"
};

// KORVANE.INI in `here`; with followLinks, a symbolic link on the way (the
// name itself or a directory in its target) is followed only when it
// belongs to the user the program runs as or to the owner of the directory
// it is in, else "Access denied" before anything is touched. A name that
// does not exist at the end is given as it is; the replace reports it.
StartupFileLocation FindStartupFile(FileSystem& here, bool followLinks);

}  // namespace quelt
