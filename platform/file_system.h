// The file-system calls the file services make, behind one small interface,
// so that tests can fail any chosen call with a chosen error. Calls follow
// POSIX: -1 (and errno) on failure. Paths are relative to one directory.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace quelt {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int Open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
  virtual ssize_t Write(int fd, const void* buffer, size_t size) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Fstat(int fd, struct stat* info) = 0;
  virtual int Fchmod(int fd, mode_t mode) = 0;
  // Sets the permission bits of a file by name.
  virtual int Chmod(const char* path, mode_t mode) = 0;
  virtual int Stat(const char* path, struct stat* info) = 0;
  virtual int Lstat(const char* path, struct stat* info) = 0;
  virtual int Unlink(const char* path) = 0;
  // renameat2: flags 0, RENAME_NOREPLACE or RENAME_EXCHANGE.
  virtual int Rename(const char* from, const char* to, unsigned flags) = 0;
  virtual int Link(const char* from, const char* to) = 0;
  // Flushes the directory itself, so that renames survive a power cut.
  virtual int SyncDirectory() = 0;
  // The directory as a descriptor a signal handler may use, or -1.
  virtual int DirectoryFd() const { return -1; }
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
  int Fstat(int fd, struct stat* info) override;
  int Fchmod(int fd, mode_t mode) override;
  int Chmod(const char* path, mode_t mode) override;
  int Stat(const char* path, struct stat* info) override;
  int Lstat(const char* path, struct stat* info) override;
  int Unlink(const char* path) override;
  int Rename(const char* from, const char* to, unsigned flags) override;
  int Link(const char* from, const char* to) override;
  int SyncDirectory() override;

  int DirectoryFd() const override { return dir_; }
  // Why the directory could not be opened, or 0.
  int OpenError() const { return openError_; }

 private:
  bool syncable_ = false;
  int openError_ = 0;
  int dir_;
};

}  // namespace quelt
