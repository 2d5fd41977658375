// The file-existence probe.
#include "console/file_probe.h"

#include <sys/stat.h>

#include <string>

namespace quelt {

namespace {

// Characters that end a file name, besides blanks and control characters.
constexpr std::string_view kSeparators = ":;,=+/\\\"[]<>|";

std::string_view NamePart(std::string_view text) {
  size_t end = 0;
  while (end < text.size()) {
    const auto code = static_cast<unsigned char>(text[end]);
    if (code <= ' ' || code == 127 || kSeparators.find(text[end]) != std::string_view::npos) break;
    ++end;
  }
  return text.substr(0, end);
}

bool HasDrive(std::string_view text) { return text.size() >= 2 && text[1] == ':'; }

}  // namespace

void FileExists(FileSystem& fileSystem, int16_t& status, std::string_view name) {
  status = kFileMissing;
  // There are no drive letters here: a drive the system does not know.
  if (HasDrive(name)) return;
  const std::string file(NamePart(name));
  if (file.empty() || file.find_first_of("*?") != std::string::npos) return;
  struct stat info {};
  if (fileSystem.Stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  status = kFileFound;
}

}  // namespace quelt
