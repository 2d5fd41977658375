// The real file system: thin wrappers over the *at() and f*() calls.
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace quelt {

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

// glibc may lack a wrapper on older systems; the system call is the same.
int RenameAt2(int dir, const char* from, const char* to, unsigned flags) {
  if (flags == 0) return ::renameat(dir, from, dir, to);
  return static_cast<int>(::syscall(SYS_renameat2, dir, from, dir, to, flags));
}

}  // namespace

PosixFileSystem::PosixFileSystem() : PosixFileSystem(".") {}
PosixFileSystem::PosixFileSystem(const char* dir) : PosixFileSystem(AT_FDCWD, dir, 0) {}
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
int PosixFileSystem::Stat(const char* path, struct stat* info) { return ::fstatat(dir_, path, info, 0); }
int PosixFileSystem::Lstat(const char* path, struct stat* info) {
  return ::fstatat(dir_, path, info, AT_SYMLINK_NOFOLLOW);
}
ssize_t PosixFileSystem::Readlink(const char* path, char* buffer, size_t size) {
  return ::readlinkat(dir_, path, buffer, size);
}
ssize_t PosixFileSystem::ReadlinkOf(int fd, char* buffer, size_t size) { return ::readlinkat(fd, "", buffer, size); }
int PosixFileSystem::Unlink(const char* path) { return ::unlinkat(dir_, path, 0); }
int PosixFileSystem::Rename(const char* from, const char* to, unsigned flags) {
  return RenameAt2(dir_, from, to, flags);
}
int PosixFileSystem::Link(const char* from, const char* to) { return ::linkat(dir_, from, dir_, to, 0); }
int PosixFileSystem::SyncDirectory() {
  if (dir_ < 0) {
    errno = openError_;
    return -1;
  }
  // An unreadable directory cannot be opened for fsync; the rename stands.
  if (!syncable_) return 0;
  return ::fsync(dir_);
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
