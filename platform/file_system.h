// The file-system calls the file services and the start-up file's writer
// make, behind one small interface, so that tests can fail any chosen call
// with a chosen errno. Calls follow POSIX: -1 (and errno) on failure. Names
// are relative to one directory; no call by name follows a symbolic link
// except Stat.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quelt {

// Whether a call failed because the file system lacks the feature (owners
// or modes on FAT, extended attributes): ENOSYS, EOPNOTSUPP (ENOTSUP).
bool NotSupportedHere(int error);

// The names of a path, without empty ones and ".", for walking it a name
// at a time.
std::deque<std::string> PathComponents(std::string_view path);

// A symbolic link met on the way to a directory: where it stood, as the
// walk went, and whose it is.
struct PathLink {
  std::string path;
  uid_t owner = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int Open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
  virtual ssize_t Write(int fd, const void* buffer, size_t size) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Dup(int fd) = 0;
  virtual int Fstat(int fd, struct stat* info) = 0;
  virtual int Fchmod(int fd, mode_t mode) = 0;
  virtual int Fchown(int fd, uid_t owner, gid_t group) = 0;
  // flock(2): LOCK_EX, LOCK_NB, LOCK_UN.
  virtual int Flock(int fd, int operation) = 0;
  // Extended attributes of an open file (ACLs among them).
  virtual ssize_t Flistxattr(int fd, char* names, size_t size) = 0;
  virtual ssize_t Fgetxattr(int fd, const char* name, void* value, size_t size) = 0;
  virtual int Fsetxattr(int fd, const char* name, const void* value, size_t size) = 0;
  virtual int Fremovexattr(int fd, const char* name) = 0;
  // The object open as `pathFd` (O_PATH) opened again with `flags`: the
  // very object looked at, whatever its name holds by then. Without /proc
  // (a chroot, a minimal container) it is opened again by `name`, the name
  // it was looked at by here, never through a link, and must then be the
  // same device and inode: -1 with ESTALE when the name holds another
  // object by then.
  virtual int Reopen(int pathFd, const char* name, int flags) = 0;
  // Gives the unnamed file open as `fd` (O_TMPFILE) the name `to`; never
  // replaces.
  virtual int LinkDescriptor(int fd, const char* to) = 0;
  // Follows a symbolic link: only the start-up probe uses it.
  virtual int Stat(const char* path, struct stat* info) = 0;
  virtual int Lstat(const char* path, struct stat* info) = 0;
  // faccessat(2) for this user as the system judges it (groups and ACLs
  // included): may `path` ("." the directory itself) be used in `mode`
  // (R_OK, W_OK, X_OK)? Follows no link.
  virtual int Access(const char* path, int mode) = 0;
  // The text of the symbolic link open as `fd` (O_PATH | O_NOFOLLOW): that
  // link's own, whatever its name holds by then.
  virtual ssize_t ReadlinkOf(int fd, char* buffer, size_t size) = 0;
  virtual int Unlink(const char* path) = 0;
  // renameat2: flags 0, RENAME_NOREPLACE or RENAME_EXCHANGE.
  virtual int Rename(const char* from, const char* to, unsigned flags) = 0;
  virtual int Link(const char* from, const char* to) = 0;
  // Flushes the directory itself, so that renames survive a power cut. A
  // directory that cannot be opened for reading cannot be flushed alone:
  // with `fileInIt`, a descriptor of a file on the same file system, the
  // whole file system is flushed instead (syncfs); without, EACCES.
  virtual int SyncDirectory(int fileInIt = -1) = 0;
  // The directory as a descriptor a signal handler may use, or -1.
  virtual int DirectoryFd() const { return -1; }
  // The file system of another directory: "/" (the root), or one name in
  // this directory, never a symbolic link. Null, with errno, on failure.
  virtual std::unique_ptr<FileSystem> OpenDirectory(const char* name) = 0;
  // The symbolic links the directory was reached through, for the link rule.
  virtual std::vector<PathLink> LinksOnTheWay() const { return {}; }
};

// The real file system, relative to a directory (the current one by default).
class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem();  // the current directory
  // Another directory by its path, walked one name at a time without
  // following a link by name: a link met is read and its text walked the
  // same way, and noted in LinksOnTheWay for the caller to vet.
  explicit PosixFileSystem(const char* dir);
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  int Open(const char* path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buffer, size_t size) override;
  ssize_t Write(int fd, const void* buffer, size_t size) override;
  int Fsync(int fd) override;
  int Close(int fd) override;
  int Dup(int fd) override;
  int Fstat(int fd, struct stat* info) override;
  int Fchmod(int fd, mode_t mode) override;
  int Fchown(int fd, uid_t owner, gid_t group) override;
  int Flock(int fd, int operation) override;
  ssize_t Flistxattr(int fd, char* names, size_t size) override;
  ssize_t Fgetxattr(int fd, const char* name, void* value, size_t size) override;
  int Fsetxattr(int fd, const char* name, const void* value, size_t size) override;
  int Fremovexattr(int fd, const char* name) override;
  int Reopen(int pathFd, const char* name, int flags) override;
  int LinkDescriptor(int fd, const char* to) override;
  int Stat(const char* path, struct stat* info) override;
  int Lstat(const char* path, struct stat* info) override;
  int Access(const char* path, int mode) override;
  ssize_t ReadlinkOf(int fd, char* buffer, size_t size) override;
  int Unlink(const char* path) override;
  int Rename(const char* from, const char* to, unsigned flags) override;
  int Link(const char* from, const char* to) override;
  int SyncDirectory(int fileInIt = -1) override;
  std::unique_ptr<FileSystem> OpenDirectory(const char* name) override;
  std::vector<PathLink> LinksOnTheWay() const override { return links_; }

  int DirectoryFd() const override { return dir_; }
  // Why the directory could not be opened, or 0.
  int OpenError() const { return openError_; }

 private:
  PosixFileSystem(int parent, const char* name, int flags);

  bool syncable_ = false;
  int openError_ = 0;
  int dir_;
  std::vector<PathLink> links_;
};

}  // namespace quelt
