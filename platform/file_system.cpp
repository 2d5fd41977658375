// The real file system: thin wrappers over the *at() calls.
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace quelt {

namespace {

// A directory the user may write and search but not list (a drop box) can
// still be worked in through a path-only descriptor; only fsync of the
// directory itself then is out of reach.
int OpenDirectory(const char* dir, bool& syncable, int& error) {
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  syncable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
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
PosixFileSystem::PosixFileSystem(const char* dir) : dir_(OpenDirectory(dir, syncable_, openError_)) {}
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
int PosixFileSystem::Fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int PosixFileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int PosixFileSystem::Chmod(const char* path, mode_t mode) { return ::fchmodat(dir_, path, mode, 0); }
int PosixFileSystem::Stat(const char* path, struct stat* info) { return ::fstatat(dir_, path, info, 0); }
int PosixFileSystem::Lstat(const char* path, struct stat* info) {
  return ::fstatat(dir_, path, info, AT_SYMLINK_NOFOLLOW);
}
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

}  // namespace quelt
