// The file-system calls the file services and the start-up file's writer
// make, behind one small interface, so that tests can fail any chosen call
// with a chosen errno. Calls follow POSIX: -1 (and errno) on failure. Names
// are relative to one directory; no call by name follows a symbolic link
// except Stat.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>

namespace quelt {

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
  // Follows a symbolic link: only the start-up probe uses it.
  virtual int Stat(const char* path, struct stat* info) = 0;
  virtual int Lstat(const char* path, struct stat* info) = 0;
  virtual ssize_t Readlink(const char* path, char* buffer, size_t size) = 0;
  // The text of the symbolic link open as `fd` (O_PATH | O_NOFOLLOW): that
  // link's own, whatever its name holds by then.
  virtual ssize_t ReadlinkOf(int fd, char* buffer, size_t size) = 0;
  virtual int Unlink(const char* path) = 0;
  // renameat2: flags 0, RENAME_NOREPLACE or RENAME_EXCHANGE.
  virtual int Rename(const char* from, const char* to, unsigned flags) = 0;
  virtual int Link(const char* from, const char* to) = 0;
  // Flushes the directory itself, so that renames survive a power cut.
  virtual int SyncDirectory() = 0;
  // The directory as a descriptor a signal handler may use, or -1.
  virtual int DirectoryFd() const { return -1; }
  // The file system of another directory: "/" (the root), or one name in
  // this directory, never a symbolic link. Null, with errno, on failure.
  virtual std::unique_ptr<FileSystem> OpenDirectory(const char* name) = 0;
};

// The real file system, relative to a directory (the current one by default).
class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem();                          // the current directory
  explicit PosixFileSystem(const char* dir);  // another directory (tests)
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
  int Stat(const char* path, struct stat* info) override;
  int Lstat(const char* path, struct stat* info) override;
  ssize_t Readlink(const char* path, char* buffer, size_t size) override;
  ssize_t ReadlinkOf(int fd, char* buffer, size_t size) override;
  int Unlink(const char* path) override;
  int Rename(const char* from, const char* to, unsigned flags) override;
  int Link(const char* from, const char* to) override;
  int SyncDirectory() override;
  std::unique_ptr<FileSystem> OpenDirectory(const char* name) override;

  int DirectoryFd() const override { return dir_; }
  // Why the directory could not be opened, or 0.
  int OpenError() const { return openError_; }

 private:
  PosixFileSystem(int parent, const char* name, int flags);

  bool syncable_ = false;
  int openError_ = 0;
  int dir_;
};

}  // namespace quelt
