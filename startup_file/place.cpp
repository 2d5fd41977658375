// Finding the start-up file's own directory and name, vetting the links on
// the way, and opening the file found. The path of a link is walked one name
// at a time, each directory opened without following a link, so that no
// link is followed that was not vetted first; the file itself is opened by
// its name in the directory reached, never through a link.
#include "startup_file/place.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <utility>


namespace quelt {

namespace {

// As the kernel's limit on links in one path.
constexpr int kMostLinks = 40;

[[noreturn]] void Replaced(const std::string& shown) {
  RaiseError(ErrorCode::kAccessDenied, StartupFilePlace(kFollowLink),
             shown + ": another object took its name while it was being looked at; not followed");
}

// A link's owner and its text, both from the one link: opened as itself,
// so that another link renamed over its name in between cannot lend the
// first one's owner to its own text.
struct LinkRead {
  uid_t owner = 0;
  std::string text;
};

LinkRead ReadLink(FileSystem& directory, const std::string& name, const std::string& shown) {
  const int fd = directory.Open(name.c_str(), O_PATH | O_NOFOLLOW, 0);
  if (fd < 0) FailStep(errno, kFollowLink, shown);
  struct stat info {};
  std::vector<char> text(PATH_MAX + 1);
  const int statError = directory.Fstat(fd, &info) == 0 ? 0 : errno;
  const bool isLink = statError == 0 && S_ISLNK(info.st_mode);
  const ssize_t length = isLink ? directory.ReadlinkOf(fd, text.data(), text.size()) : 0;
  const int readError = errno;
  directory.Close(fd);
  if (statError != 0) FailStep(statError, kFollowLink, shown);
  if (!isLink) Replaced(shown);
  if (length < 0) FailStep(readError, kFollowLink, shown);
  if (length == 0 || static_cast<size_t>(length) >= text.size()) {
    FailStep(length == 0 ? ENOENT : ENAMETOOLONG, kFollowLink, shown);
  }
  return {info.st_uid, std::string(text.data(), static_cast<size_t>(length))};
}

// One step down (or up, for "..") from a directory path as the walk keeps it.
std::string Descend(const std::string& path, const std::string& name) {
  if (name != "..") return path + name + "/";
  if (path == "/") return path;
  if (path.empty() || path.ends_with("../")) return path + "../";
  const size_t slash = path.rfind('/', path.size() - 2);
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string User(uid_t uid) { return "user " + std::to_string(uid); }

}  // namespace

std::string LinkRefusal(const std::vector<LinkOnTheWay>& links, uid_t user, const std::optional<LinkEnd>& end) {
  for (const LinkOnTheWay& link : links) {
    if (link.owner == user || link.owner == 0) continue;
    if (end && link.owner == end->fileOwner && link.owner == end->directoryOwner) continue;
    const std::string which = "the link " + link.path + ", of " + User(link.owner) + ", ";
    if (!end) return which + "leads to no file; not followed";
    return which + "leads to a file of " + User(end->fileOwner) + " in a directory of " + User(end->directoryOwner) +
           "; not followed";
  }
  return "";
}

StartupFileLocation FindStartupFile(FileSystem& here, bool followLinks, std::string_view name,
                                    std::string_view shownAs) {
  StartupFileLocation location;
  location.directory = &here;
  location.name = std::string(name);
  location.shown = std::string(shownAs.empty() ? name : shownAs);
  const std::string start = location.shown;
  if (!followLinks) return location;
  std::deque<std::string> rest;  // the names after location.name still to walk
  std::vector<LinkOnTheWay> links;
  const auto moveTo = [&](std::unique_ptr<FileSystem> directory) {
    if (!directory) FailStep(errno, kFollowLink, location.shown);
    location.owned = std::move(directory);
    location.directory = location.owned.get();
  };
  for (;;) {
    FileSystem& directory = *location.directory;
    struct stat info {};
    if (directory.Lstat(location.name.c_str(), &info) != 0) {
      if (errno == ENOENT && rest.empty()) break;
      FailStep(errno, kFollowLink, location.shown);
    }
    if (S_ISLNK(info.st_mode)) {
      const LinkRead link = ReadLink(directory, location.name, location.shown);
      links.push_back({location.directoryPath + location.name, link.owner});
      if (links.size() > kMostLinks) FailStep(ELOOP, kFollowLink, location.shown);
      const std::string& target = link.text;
      location.throughLink = true;
      location.shown = start + " -> " + target;
      std::deque<std::string> names = PathComponents(target);
      rest.insert(rest.begin(), names.begin(), names.end());
      if (target.front() == '/') {
        moveTo(directory.OpenDirectory("/"));
        location.directoryPath = "/";
      }
    } else if (rest.empty()) {
      // The file itself; "." or ".." would name a directory.
      if (location.name == "." || location.name == "..") FailStep(EISDIR, kFollowLink, location.shown);
      location.found = info;
      break;
    } else {
      if (!S_ISDIR(info.st_mode)) FailStep(ENOTDIR, kFollowLink, location.shown);
      moveTo(directory.OpenDirectory(location.name.c_str()));
      location.directoryPath = Descend(location.directoryPath, location.name);
    }
    if (rest.empty()) FailStep(EISDIR, kFollowLink, location.shown);  // a link to "/" or "."
    location.name = rest.front();
    rest.pop_front();
  }
  if (location.throughLink) location.shown = start + " -> " + location.directoryPath + location.name;
  // The links the directory was reached through count as the name's own.
  const std::vector<PathLink> before = here.LinksOnTheWay();
  for (auto link = before.rbegin(); link != before.rend(); ++link) links.insert(links.begin(), {link->path, link->owner});
  const bool manyNames = location.found && S_ISREG(location.found->st_mode) && location.found->st_nlink > 1;
  if (links.empty() && !manyNames) return location;
  std::optional<LinkEnd> end;
  struct stat directory {};
  if (location.found) {
    if (location.directory->Lstat(".", &directory) != 0) FailStep(errno, kFollowLink, location.shown);
    end = LinkEnd{location.found->st_uid, directory.st_uid};
  }
  std::string refusal = LinkRefusal(links, ::geteuid(), end);
  if (refusal.empty() && manyNames) refusal = HardLinkRefusal(*location.found, directory, ::geteuid());
  if (!refusal.empty()) {
    RaiseError(ErrorCode::kAccessDenied, StartupFilePlace(kFollowLink), location.shown + ": " + refusal);
  }
  return location;
}

std::string HardLinkRefusal(const struct stat& file, const struct stat& directory, uid_t user) {
  if (file.st_nlink <= 1) return "";
  const bool othersMayFill = (directory.st_mode & 022) != 0;
  const bool trusted = directory.st_uid == user || directory.st_uid == 0 || directory.st_uid == file.st_uid;
  if (trusted && !othersMayFill) return "";
  return "a file of " + User(file.st_uid) + " with " + std::to_string(file.st_nlink) + " names, in a directory of " +
         User(directory.st_uid) + (othersMayFill ? " that others may write" : "") +
         ": another name of it may have been made there by anyone; not read";
}

std::string EnterDirectory(const std::string& path) {
  PosixFileSystem directory(path.c_str());
  if (directory.OpenError() != 0) return std::strerror(directory.OpenError());
  try {
    // Links on the way are vetted against the file there, as a run's own
    // link would be; without any, the run vets its own name itself.
    if (!directory.LinksOnTheWay().empty()) FindStartupFile(directory, true);
  } catch (const ErrorStop& stop) {
    return stop.detail.empty() ? stop.Line() : stop.detail;
  }
  if (::fchdir(directory.DirectoryFd()) != 0) return std::strerror(errno);
  return "";
}

Opening OpenFound(const StartupFileLocation& location, StartupFileStep step, int& fd, struct stat& info) {
  if (!location.found) return Opening::kGone;
  if (!S_ISREG(location.found->st_mode)) return Opening::kNotOrdinary;
  FileSystem& directory = *location.directory;
  // Looked at path-only first: a FIFO or a device put in the file's place
  // since it was vetted is never opened, only the very file that was.
  const int look = directory.Open(location.name.c_str(), O_PATH | O_NOFOLLOW, 0);
  if (look < 0 && errno == ENOENT) return Opening::kGone;
  if (look < 0) RaiseSystemError(errno, StartupFilePlace(step), location.shown);
  const auto failed = [&](int error) {
    directory.Close(look);
    if (fd >= 0) directory.Close(fd);
    fd = -1;
    RaiseSystemError(error, StartupFilePlace(step), location.shown);
  };
  if (directory.Fstat(look, &info) != 0) failed(errno);
  if (!S_ISREG(info.st_mode) || !SameFile(info, *location.found)) {
    directory.Close(look);
    return Opening::kReplaced;
  }
  fd = directory.Reopen(look, location.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 && errno == ESTALE) {
    directory.Close(look);
    return Opening::kReplaced;
  }
  if (fd < 0) failed(errno);
  struct stat opened {};
  if (directory.Fstat(fd, &opened) != 0) failed(errno);
  directory.Close(look);
  if (S_ISREG(opened.st_mode) && SameFile(opened, info)) {
    info = opened;
    return Opening::kOpened;
  }
  directory.Close(fd);
  fd = -1;
  return Opening::kReplaced;
}

OpenedStartupFile::OpenedStartupFile(StartupFileLocation location, std::string name, int fd, const struct stat& info)
    : location_(std::move(location)), name_(std::move(name)), fd_(fd), info_(info) {}

OpenedStartupFile::~OpenedStartupFile() {
  if (fd_ >= 0) location_.directory->Close(fd_);
}

OpenedStartupFile::OpenedStartupFile(OpenedStartupFile&& other) noexcept
    : location_(std::move(other.location_)), name_(std::move(other.name_)), fd_(std::exchange(other.fd_, -1)),
      info_(other.info_) {}

int OpenedStartupFile::Release() { return std::exchange(fd_, -1); }

int OpenedStartupFile::Share(ErrorPlace at) {
  const int copy = location_.directory->Dup(fd_);
  if (copy < 0) RaiseSystemError(errno, at, location_.shown);
  return copy;
}

OpenedStartupFile OpenStartupFile(FileSystem& here, std::string_view name, std::string_view shownAs) {
  // Another copy's F10 may exchange the file under the name between the look
  // and the open; that settles at once, so the name is looked at afresh a few
  // times before a swap is taken for an attack.
  constexpr int kLooks = 3;
  StartupFileLocation location;
  int fd = -1;
  struct stat info {};
  Opening opening = Opening::kReplaced;
  for (int look = 0; look < kLooks && opening == Opening::kReplaced; ++look) {
    location = FindStartupFile(here, true, name, shownAs);
    opening = OpenFound(location, kOpenForReading, fd, info);
  }
  switch (opening) {
    case Opening::kOpened:
      break;
    case Opening::kGone:
      RaiseSystemError(ENOENT, StartupFilePlace(kOpenForReading), location.shown);
    case Opening::kNotOrdinary:
      RaiseError(ErrorCode::kFileNotFound, StartupFilePlace(kOpenForReading),
                 location.shown + ": " + KindOf(location.found->st_mode) + ", not an ordinary file");
    case Opening::kReplaced:
      RaiseError(ErrorCode::kAccessDenied, StartupFilePlace(kOpenForReading),
                 location.shown + ": another object took its name while it was being opened; not read");
  }
  return OpenedStartupFile(std::move(location), std::string(name), fd, info);
}

std::string PathFrom(const std::string& workingDirectory, const std::string& path) {
  if (path.starts_with("/")) return path;
  std::string directory = workingDirectory;
  std::string_view rest = path;
  while (rest.starts_with("../")) {
    directory = Descend(directory, "..");
    rest.remove_prefix(3);
  }
  return directory + std::string(rest);
}

}  // namespace quelt
