// Where the start-up file is, and its one opening. A symbolic link on the
// way is followed only where that gives no one a power they lacked: the
// link is the user's own or root's, or its owner also owns the file at the
// end and that file's directory, so that everything a read or an F10
// through it does, its owner could have done. The reader, --check and F10
// all find the file here and open it here, once, without following a name.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "startup_file/common.h"

namespace quelt {

struct StartupFileLocation {
  std::unique_ptr<FileSystem> owned;  // set when the file is in another directory
  FileSystem* directory = nullptr;
  std::string name;  // the file's name in that directory
  // For messages: the name looked for, and with a link " -> " and the path
  // of the file it leads to. Raw bytes of names and link texts, made
  // printable on their way out.
  std::string shown;
  // The directory's path from the starting one (or from "/" after an
  // absolute link), as the walk went: "" for the starting one, else ending
  // in "/". Raw bytes of link texts.
  std::string directoryPath;
  bool throughLink = false;
  // What the name held when it was vetted; empty when nothing.
  std::optional<struct stat> found;
};

// A link met on the way, for the rule: where it stood and whose it is.
struct LinkOnTheWay {
  std::string path;  // as directoryPath + its name
  uid_t owner = 0;
};

// Whose the file at the end is, and its directory.
struct LinkEnd {
  uid_t fileOwner = 0;
  uid_t directoryOwner = 0;
};

// Why the links may not be followed by `user` to `end` (none: there is no
// file at the end), naming the first link refused; "" when they may.
std::string LinkRefusal(const std::vector<LinkOnTheWay>& links, uid_t user, const std::optional<LinkEnd>& end);

// Why a file with more than one name may not be read by `user`: another
// name of it may have been made in its directory by someone other than the
// directory's owner or by a user who could not read it (where the system
// lets anyone link another's file); "" when it may. A directory that only
// the user or root may write, or only the file's owner, is trusted.
std::string HardLinkRefusal(const struct stat& file, const struct stat& directory, uid_t user);

// Makes `path` the working directory, reached as FindStartupFile reaches a
// file: every link on the way is vetted by the link rule against the
// start-up file there. Why not, or "".
std::string EnterDirectory(const std::string& path);

// `name` in `here`; with followLinks the links on the way (the name itself
// or a directory in a link's text) are walked one name at a time, each
// directory opened without following a link, and then vetted by the rule
// above, together with the links `here` itself was reached through, and a
// file with more than one name by HardLinkRefusal: a refusal stops the run
// with "Access denied" before anything is opened or made. A name that holds nothing at the end is given as it
// is, `found` empty.
// `shownAs`, when given, is how messages name `name` (a path the user gave).
StartupFileLocation FindStartupFile(FileSystem& here, bool followLinks, std::string_view name = kStartupFileName,
                                    std::string_view shownAs = {});

enum class Opening {
  kOpened,
  kGone,         // nothing under the name
  kNotOrdinary,  // not an ordinary file when vetted: never opened
  kReplaced,     // another object under the name since it was vetted
};

// Opens the file found, read-only, by its name in its own directory and
// never through a link, without waiting on anything that is not an ordinary
// file; then it must be the very file vetted (fstat: an ordinary file, the
// same device and inode). `fd` and `info` are set for kOpened. Other
// failures stop the run at `step`.
Opening OpenFound(const StartupFileLocation& location, StartupFileStep step, int& fd, struct stat& info);

// A start-up file found and opened for reading; it closes the descriptor
// unless it was handed on.
class OpenedStartupFile {
 public:
  OpenedStartupFile(StartupFileLocation location, std::string name, int fd, const struct stat& info);
  ~OpenedStartupFile();
  OpenedStartupFile(OpenedStartupFile&& other) noexcept;
  OpenedStartupFile& operator=(OpenedStartupFile&&) = delete;
  OpenedStartupFile(const OpenedStartupFile&) = delete;

  const StartupFileLocation& location() const { return location_; }
  const std::string& name() const { return name_; }  // the name looked for
  const struct stat& info() const { return info_; }
  // The descriptor, no longer closed here.
  int Release();
  // A copy of the descriptor for another to close; this one stays open
  // (-1 once released). A failure stops the run at `at`.
  int Share(ErrorPlace at);
  int fd() const { return fd_; }

 private:
  StartupFileLocation location_;
  std::string name_;
  int fd_;
  struct stat info_;
};

// The reader's and --check's way in: `name` found, vetted and opened as
// above. Nothing, or not an ordinary file, is "File not found"; another
// object in its place between the vetting and the opening "Access denied".
OpenedStartupFile OpenStartupFile(FileSystem& here, std::string_view name = kStartupFileName,
                                  std::string_view shownAs = {});

// `path` (a location's directoryPath and name) from `workingDirectory`, an
// absolute path ending in "/": as it stands when absolute, else joined, each
// leading ".." taking a name off the working directory.
std::string PathFrom(const std::string& workingDirectory, const std::string& path);

}  // namespace quelt
