// quelt --check: a start-up file read by the program's own reader, without
// a terminal and without writing anything, reported as text.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace quelt {

struct CheckReport {
  int status = 0;     // 0 the file reads; 1 it would stop a run, or cannot be read
  std::string text;   // for standard output: each line, then the resulting table
  std::string error;  // for standard error: why the file would stop a run, or cannot be read
};

// Reads the file `name` (a plain name in fileSystem's directory; `shown` is
// how the report names it) and says what the reader made of each line and
// what the run would start with.
// Text from outside (a file's bytes, a link's text, a name) as it may be
// shown: printable ASCII as it is, every other byte and the backslash as \xNN.
std::string Printable(std::string_view text);

CheckReport CheckStartupFile(FileSystem& fileSystem, const std::string& name, const std::string& shown);

}  // namespace quelt
