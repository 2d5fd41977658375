// The real file system: thin wrappers over the *at() and f*() calls.
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string_view>
#include <string>

namespace quelt {

// ENOTSUP is EOPNOTSUPP on Linux.
bool NotSupportedHere(int error) { return error == ENOSYS || error == EOPNOTSUPP; }

// The names of a path, without empty ones and ".".
std::deque<std::string> PathComponents(std::string_view path) {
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

namespace {

// A directory the user may write and search but not list (a drop box) can
// still be worked in through a path-only descriptor; only fsync of the
// directory itself then is out of reach. O_NOFOLLOW: never a link's target.
int OpenDirectoryAt(int parent, const char* name, int flags, bool& syncable, int& error) {
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
  syncable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::openat(parent, name, O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
  // A path-only open of a link with O_NOFOLLOW gives the link itself.
  struct stat info {};
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode))) {
    ::close(fd);
    fd = -1;
    errno = ENOTDIR;
  }
  error = fd < 0 ? errno : 0;
  return fd;
}

// As the kernel's limit on links in one path.
constexpr int kMostLinks = 40;

// openat2's RESOLVE_NO_SYMLINKS: the kernel refuses a link anywhere on the
// path. -1 with ELOOP when there is one, ENOSYS where the call is missing.
int OpenWithoutLinks(const char* path, int flags) {
#ifdef SYS_openat2
  struct {
    uint64_t flags, mode, resolve;
  } how{static_cast<uint64_t>(flags | O_CLOEXEC), 0, 0x04 /* RESOLVE_NO_SYMLINKS */};
  return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
#else
  (void)path;
  (void)flags;
  errno = ENOSYS;
  return -1;
#endif
}

// A directory's path walked one name at a time, each name opened path-only
// without following it: a link is read through its own descriptor, noted,
// and its text walked in its place. The directory reached, path-only.
int WalkPath(const char* path, std::vector<PathLink>& links) {
  std::deque<std::string> rest = PathComponents(path);
  std::string walked = path[0] == '/' ? "/" : "";
  int current = ::open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  int met = 0;
  while (current >= 0 && !rest.empty()) {
    const std::string name = rest.front();
    rest.pop_front();
    const int next = ::openat(current, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (next < 0 || ::fstat(next, &info) != 0) {
      const int error = errno;
      if (next >= 0) ::close(next);
      ::close(current);
      errno = error;
      return -1;
    }
    if (S_ISDIR(info.st_mode)) {
      ::close(current);
      current = next;
      walked += name + "/";
      continue;
    }
    char text[PATH_MAX + 1];
    const ssize_t length = S_ISLNK(info.st_mode) ? ::readlinkat(next, "", text, sizeof text) : -1;
    const int error = S_ISLNK(info.st_mode) ? errno : ENOTDIR;
    ::close(next);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof text || ++met > kMostLinks) {
      ::close(current);
      errno = length < 0 ? error : length == 0 ? ENOENT : met > kMostLinks ? ELOOP : ENAMETOOLONG;
      return -1;
    }
    links.push_back({walked + name, info.st_uid});
    const std::string target(text, static_cast<size_t>(length));
    std::deque<std::string> names = PathComponents(target);
    rest.insert(rest.begin(), names.begin(), names.end());
    if (target.front() == '/') {
      ::close(current);
      current = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      walked = "/";
    }
  }
  return current;
}

// A directory by its path: the kernel refuses links where it can, and a
// path with a link on it is walked. Read access where the directory gives
// it (so that it can be flushed), else path-only.
int OpenDirectoryPath(const char* path, std::vector<PathLink>& links, bool& syncable, int& error) {
  syncable = false;
  int fd = -1;
  if (path[0] == '\0') {
    errno = ENOENT;
  } else {
    fd = OpenWithoutLinks(path, O_RDONLY | O_DIRECTORY);
    syncable = fd >= 0;
    if (fd < 0 && errno == EACCES) fd = OpenWithoutLinks(path, O_PATH | O_DIRECTORY);
    if (fd < 0 && errno != ENOENT && errno != ENOTDIR && errno != EACCES) {
      const int path_only = WalkPath(path, links);
      if (path_only >= 0) {
        fd = ::openat(path_only, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        syncable = fd >= 0;
        if (fd < 0) {
          fd = path_only;
        } else {
          ::close(path_only);
        }
      }
    }
  }
  error = fd < 0 ? errno : 0;
  return fd;
}

// Whether the process can reach its own descriptors through /proc.
bool ProcMounted() {
  const int saved = errno;
  const bool mounted = ::access("/proc/self/fd", F_OK) == 0;
  errno = saved;
  return mounted;
}

// glibc may lack a wrapper on older systems; the system call is the same.
int RenameAt2(int dir, const char* from, const char* to, unsigned flags) {
  if (flags == 0) return ::renameat(dir, from, dir, to);
  return static_cast<int>(::syscall(SYS_renameat2, dir, from, dir, to, flags));
}

}  // namespace

PosixFileSystem::PosixFileSystem() : PosixFileSystem(AT_FDCWD, ".", 0) {}
PosixFileSystem::PosixFileSystem(const char* dir) : dir_(-1) {
  // In the body: the links are noted into a member made after dir_.
  dir_ = OpenDirectoryPath(dir, links_, syncable_, openError_);
}
PosixFileSystem::PosixFileSystem(int parent, const char* name, int flags)
    : dir_(OpenDirectoryAt(parent, name, flags, syncable_, openError_)) {}
PosixFileSystem::~PosixFileSystem() {
  if (dir_ >= 0) ::close(dir_);
}

int PosixFileSystem::Open(const char* path, int flags, mode_t mode) {
  return ::openat(dir_, path, flags | O_CLOEXEC, mode);
}
ssize_t PosixFileSystem::Read(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
ssize_t PosixFileSystem::Write(int fd, const void* buffer, size_t size) { return ::write(fd, buffer, size); }
int PosixFileSystem::Fsync(int fd) { return ::fsync(fd); }
int PosixFileSystem::Close(int fd) { return ::close(fd); }
int PosixFileSystem::Dup(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }
int PosixFileSystem::Fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int PosixFileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int PosixFileSystem::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int PosixFileSystem::Flock(int fd, int operation) { return ::flock(fd, operation); }
ssize_t PosixFileSystem::Flistxattr(int fd, char* names, size_t size) { return ::flistxattr(fd, names, size); }
ssize_t PosixFileSystem::Fgetxattr(int fd, const char* name, void* value, size_t size) {
  return ::fgetxattr(fd, name, value, size);
}
int PosixFileSystem::Fsetxattr(int fd, const char* name, const void* value, size_t size) {
  return ::fsetxattr(fd, name, value, size, 0);
}
int PosixFileSystem::Fremovexattr(int fd, const char* name) { return ::fremovexattr(fd, name); }
int PosixFileSystem::Reopen(int pathFd, const char* name, int flags) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", pathFd);
  const int fd = ::open(path, flags | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT || ProcMounted()) return fd;
  struct stat looked {};
  if (::fstat(pathFd, &looked) != 0) return -1;
  const int again = ::openat(dir_, name, flags | O_NOFOLLOW | O_CLOEXEC);
  if (again < 0) return -1;
  struct stat opened {};
  const bool same = ::fstat(again, &opened) == 0 && opened.st_dev == looked.st_dev && opened.st_ino == looked.st_ino;
  if (same) return again;
  ::close(again);
  errno = ESTALE;
  return -1;
}
int PosixFileSystem::LinkDescriptor(int fd, const char* to) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, path, dir_, to, AT_SYMLINK_FOLLOW) == 0) return 0;
  // Without /proc, the descriptor itself (which needs CAP_DAC_READ_SEARCH).
  if (errno != ENOENT || ProcMounted()) return -1;
  return ::linkat(fd, "", dir_, to, AT_EMPTY_PATH);
}
int PosixFileSystem::Stat(const char* path, struct stat* info) { return ::fstatat(dir_, path, info, 0); }
int PosixFileSystem::Lstat(const char* path, struct stat* info) {
  return ::fstatat(dir_, path, info, AT_SYMLINK_NOFOLLOW);
}
int PosixFileSystem::Access(const char* path, int mode) {
  return ::faccessat(dir_, path, mode, AT_EACCESS | AT_SYMLINK_NOFOLLOW);
}
ssize_t PosixFileSystem::ReadlinkOf(int fd, char* buffer, size_t size) { return ::readlinkat(fd, "", buffer, size); }
int PosixFileSystem::Unlink(const char* path) { return ::unlinkat(dir_, path, 0); }
int PosixFileSystem::Rename(const char* from, const char* to, unsigned flags) {
  return RenameAt2(dir_, from, to, flags);
}
int PosixFileSystem::Link(const char* from, const char* to) { return ::linkat(dir_, from, dir_, to, 0); }
int PosixFileSystem::SyncDirectory(int fileInIt) {
  if (dir_ < 0) {
    errno = openError_;
    return -1;
  }
  if (syncable_) return ::fsync(dir_);
  // An unreadable directory cannot be opened for fsync: its whole file
  // system is flushed through a file in it, or nothing is claimed.
  if (fileInIt >= 0) return ::syncfs(fileInIt);
  errno = EACCES;
  return -1;
}

std::unique_ptr<FileSystem> PosixFileSystem::OpenDirectory(const char* name) {
  const bool root = name[0] == '/' && name[1] == '\0';
  std::unique_ptr<PosixFileSystem> other(new PosixFileSystem(root ? AT_FDCWD : dir_, name, O_NOFOLLOW));
  if (other->dir_ < 0) {
    errno = other->openError_;
    return nullptr;
  }
  return other;
}

}  // namespace quelt
