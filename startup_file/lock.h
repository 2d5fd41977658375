// One writer at a time: F10 holds an exclusive lock on KORVANE.LCK in the
// start-up file's directory from before the scratch file is made until the
// replace is over. A second copy waits for it, a bounded time.
#pragma once

#include <chrono>
#include <string>

#include "platform/file_system.h"
#include "platform/signal_removals.h"

namespace quelt {

constexpr std::chrono::milliseconds kLockPatience{10000};

class WriterLock {
 public:
  // Waits up to `patience` for the lock, then stops the run with "File
  // already open" ("held by another process"). The lock file is made when
  // missing, locked before it is named; an existing one must be an ordinary
  // file, looked at without following a link and never opened otherwise.
  // `where` names the directory in messages ("the current directory"), or is
  // the lock file's own path as messages show it ("DIR/KORVANE.LCK").
  explicit WriterLock(FileSystem& directory, std::chrono::milliseconds patience = kLockPatience,
                      std::string where = "the current directory");
  // Removes the lock file while the lock is still held (a copy waiting on it
  // then finds the name gone and starts again), and releases the lock.
  ~WriterLock();
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

  // The lock file's device and inode.
  const struct stat& identity() const { return identity_; }

 private:
  FileSystem& directory_;
  int fd_ = -1;
  struct stat identity_ {};
  // The lock file named and held, for a signal that ends the run.
  SignalRemoval removal_;
};

}  // namespace quelt
