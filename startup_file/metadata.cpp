// The old file's owner, bits and attributes onto the new one: exactly the
// old access ACL, or none. Only the "user." attributes and the access ACL
// are copied: security and trusted
// attributes (file capabilities among them) are not the user's to keep.
#include "startup_file/metadata.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "startup_file/common.h"

namespace quelt {

namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";
constexpr std::string_view kUserPrefix = "user.";

// Owner and group where the program may give them: root gives both, a user
// at most a group of their own. A refusal leaves the program's own; a file
// system without owners (FAT) has only its own.
void CopyOwner(FileSystem& fileSystem, const struct stat& old, int newFd, const std::string& shown) {
  if (fileSystem.Fchown(newFd, old.st_uid, old.st_gid) == 0 || NotSupportedHere(errno)) return;
  if (errno != EPERM) FailStep(errno, kCopyOwner, shown, "owner");
  if (fileSystem.Fchown(newFd, static_cast<uid_t>(-1), old.st_gid) == 0 || errno == EPERM || NotSupportedHere(errno)) {
    return;
  }
  FailStep(errno, kCopyOwner, shown, "group");
}

// The names of the old file's attributes, or none where the file system
// keeps none.
std::vector<std::string> AttributeNames(FileSystem& fileSystem, int oldFd, const std::string& shown) {
  std::vector<char> list;
  for (int attempt = 0;; ++attempt) {
    const ssize_t size = fileSystem.Flistxattr(oldFd, nullptr, 0);
    if (size < 0 && NotSupportedHere(errno)) return {};
    if (size < 0) FailStep(errno, kCopyAttributes, shown, "list of attributes");
    list.resize(static_cast<size_t>(size));
    const ssize_t got = size == 0 ? 0 : fileSystem.Flistxattr(oldFd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<size_t>(got));
      break;
    }
    // The list grew in between: ask again.
    if (errno != ERANGE || attempt == 3) {
      FailStep(errno, kCopyAttributes, shown, "list of attributes");
    }
  }
  std::vector<std::string> names;
  for (size_t start = 0; start < list.size();) {
    const std::string name(list.data() + start);
    start += name.size() + 1;
    if (name == kAccessAcl || std::string_view(name).starts_with(kUserPrefix)) names.push_back(name);
  }
  return names;
}

// One attribute's value; false when it went away in between.
bool AttributeValue(FileSystem& fileSystem, int oldFd, const std::string& name, std::vector<char>& value,
                    const std::string& shown) {
  for (int attempt = 0;; ++attempt) {
    const ssize_t size = fileSystem.Fgetxattr(oldFd, name.c_str(), nullptr, 0);
    if (size < 0 && errno == ENODATA) return false;
    if (size < 0) FailStep(errno, kCopyAttributes, shown, name);
    value.resize(static_cast<size_t>(size));
    const ssize_t got = size == 0 ? 0 : fileSystem.Fgetxattr(oldFd, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno == ENODATA) return false;
    if (errno != ERANGE || attempt == 3) FailStep(errno, kCopyAttributes, shown, name);
  }
}

void CopyAttribute(FileSystem& fileSystem, int oldFd, const std::string& name, int newFd, const std::string& shown) {
  std::vector<char> value;
  if (!AttributeValue(fileSystem, oldFd, name, value, shown)) return;
  if (fileSystem.Fsetxattr(newFd, name.c_str(), value.data(), value.size()) != 0) {
    FailStep(errno, kCopyAttributes, shown, name);
  }
}

}  // namespace

void CopyFileMetadata(FileSystem& fileSystem, int oldFd, const struct stat& old, int newFd,
                      const std::string& shown) {
  CopyOwner(fileSystem, old, newFd, shown);
  const std::vector<std::string> names = AttributeNames(fileSystem, oldFd, shown);
  // User attributes need write permission, which the old bits may not give
  // the owner: they go first. The ACL goes after the bits, whose group part
  // it sets to its mask again.
  for (const std::string& name : names) {
    if (name != kAccessAcl) CopyAttribute(fileSystem, oldFd, name, newFd, shown);
  }
  // A file made in a directory with a default ACL is born with an access
  // ACL of its own: where the old file had none, it goes, so that the bits
  // alone grant what the old file granted.
  bool oldHasAcl = false;
  for (const std::string& name : names) oldHasAcl = oldHasAcl || name == kAccessAcl;
  if (!oldHasAcl && fileSystem.Fremovexattr(newFd, std::string(kAccessAcl).c_str()) != 0 && errno != ENODATA &&
      !NotSupportedHere(errno)) {
    FailStep(errno, kCopyAttributes, shown, kAccessAcl);
  }
  // A file system without modes (FAT) gives every file the same.
  if (fileSystem.Fchmod(newFd, KeptMode(old.st_mode)) != 0 && !NotSupportedHere(errno)) {
    FailStep(errno, kCopyPermissions, shown, "permission bits");
  }
  for (const std::string& name : names) {
    if (name == kAccessAcl) CopyAttribute(fileSystem, oldFd, name, newFd, shown);
  }
}

}  // namespace quelt
