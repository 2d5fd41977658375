// Finding the start-up file's own directory and name. The path of a link is
// walked one name at a time, each directory opened without following a
// link, so that no link is followed that was not vetted first.
#include "driver/startup_file_place.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>
#include <vector>

#include "driver/startup_file.h"

namespace quelt {

namespace {

// As the kernel's limit on links in one path.
constexpr int kMostLinks = 40;

[[noreturn]] void Fail(int error, const std::string& shown) {
  RaiseSystemError(error, StartupFilePlace(kFollowLink), shown);
}

std::deque<std::string> Components(std::string_view path) {
  std::deque<std::string> names;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    if (!name.empty() && name != ".") names.emplace_back(name);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return names;
}

// The rule of protected_symlinks, here for every directory: the link is
// the user's own, or its directory's owner made it.
void VetLink(FileSystem& directory, const struct stat& link, const std::string& shown) {
  struct stat owner {};
  if (directory.Lstat(".", &owner) != 0) Fail(errno, shown);
  if (link.st_uid == ::geteuid() || link.st_uid == owner.st_uid) return;
  RaiseError(message::kAccessDenied, StartupFilePlace(kFollowLink),
             shown + ": a symbolic link of user " + std::to_string(link.st_uid) + " in a directory of user " +
                 std::to_string(owner.st_uid) + ", not followed");
}

std::string ReadLink(FileSystem& directory, const std::string& name, const std::string& shown) {
  std::vector<char> text(PATH_MAX + 1);
  const ssize_t length = directory.Readlink(name.c_str(), text.data(), text.size());
  if (length < 0) Fail(errno, shown);
  if (length == 0 || static_cast<size_t>(length) >= text.size()) Fail(length == 0 ? ENOENT : ENAMETOOLONG, shown);
  return std::string(text.data(), static_cast<size_t>(length));
}

}  // namespace

StartupFileLocation FindStartupFile(FileSystem& here, bool followLinks) {
  StartupFileLocation location{nullptr, &here, kStartupFileName, kStartupFileName};
  if (!followLinks) return location;
  std::deque<std::string> rest;  // the names after location.name still to walk
  const auto moveTo = [&](std::unique_ptr<FileSystem> directory) {
    if (!directory) Fail(errno, location.shown);
    location.owned = std::move(directory);
    location.directory = location.owned.get();
  };
  for (int links = 0;;) {
    FileSystem& directory = *location.directory;
    struct stat info {};
    if (directory.Lstat(location.name.c_str(), &info) != 0) {
      if (errno == ENOENT && rest.empty()) return location;
      Fail(errno, location.shown);
    }
    if (S_ISLNK(info.st_mode)) {
      VetLink(directory, info, location.shown);
      if (++links > kMostLinks) Fail(ELOOP, location.shown);
      const std::string target = ReadLink(directory, location.name, location.shown);
      location.shown = std::string(kStartupFileName) + " -> " + target;
      std::deque<std::string> names = Components(target);
      rest.insert(rest.begin(), names.begin(), names.end());
      if (target.front() == '/') moveTo(directory.OpenDirectory("/"));
    } else if (rest.empty()) {
      // The file itself; "." or ".." would name a directory.
      if (location.name == "." || location.name == "..") Fail(EISDIR, location.shown);
      return location;
    } else {
      if (!S_ISDIR(info.st_mode)) Fail(ENOTDIR, location.shown);
      moveTo(directory.OpenDirectory(location.name.c_str()));
    }
    if (rest.empty()) Fail(EISDIR, location.shown);  // a link to "/" or "."
    location.name = rest.front();
    rest.pop_front();
  }
}

}  // namespace quelt
