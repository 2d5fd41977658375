// Which reading a path of the command line gets: standard input, a pipe
// behind a descriptor's name, or a file in a directory.
#include "driver/check_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "console/printable_text.h"
#include "driver/standard_descriptors.h"
#include "platform/file_system.h"

namespace quelt {

std::optional<int> PipeBehind(std::string_view path) {
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix)) continue;
    const std::string_view digits = path.substr(prefix.size());
    int fd = -1;
    const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (failed != std::errc() || end != digits.data() + digits.size() || digits.empty() || fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) return std::nullopt;
    return fd;
  }
  return std::nullopt;
}

int CheckPath(const std::string& path, const std::string& shown, CheckReport& report) {
  if (path == "-" || path == "/dev/stdin") {
    PosixFileSystem here;
    // Standard input closed at start holds /dev/null now: told as closed.
    const int input = StandardInputClosedAtStart() ? -1 : STDIN_FILENO;
    return CheckInput(here, input, path == "-" ? "standard input" : shown, report);
  }
  if (const std::optional<int> fd = PipeBehind(path)) {
    PosixFileSystem here;
    return CheckInput(here, *fd, shown, report);
  }
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  PosixFileSystem fileSystem(directory.c_str());
  if (fileSystem.OpenError() != 0) {
    report.Begin(shown);
    report.DirectoryRefused(shown, fileSystem.OpenError());
    return 1;
  }
  return CheckStartupFile(fileSystem, name, shown, report);
}

// Each line made printable on its own, so that no byte of a name in it can
// end it and start another.
void StateReport::DirectoryRefused(std::string_view shown, int error) {
  error_ += PrintableText("cannot read " + std::string(shown) + ": " + std::strerror(error)) + "\n";
}

void StateReport::Stopped(const ErrorStop& stop) {
  stop_ = stop;
  error_ += PrintableText(stop.Line()) + "\n";
  if (!stop.detail.empty()) error_ += PrintableText(stop.detail) + "\n";
}

}  // namespace quelt
