// The files a signal that ends the process takes away with it: each
// registered by its directory (a descriptor), its name there and its
// identity (device and inode), and removed only while that name still
// holds that very file, so that another copy's file under the same name is
// never touched. Slots are fixed and their fields atomic: the handler's
// walk allocates nothing and calls only fstatat and unlinkat.
#pragma once

#include <sys/stat.h>

namespace quelt {

// One file registered for removal on a signal, for as long as the object
// lives (or until Release). A directory of -1 registers nothing: the seams
// tests put in place of the real file system are never ended by a signal.
class SignalRemoval {
 public:
  SignalRemoval() = default;
  // Throws std::logic_error when every slot is taken or the name does not
  // fit a slot: a fault of the program, not of the world.
  SignalRemoval(int directory, const char* name, const struct stat& identity);
  ~SignalRemoval() { Release(); }
  SignalRemoval(SignalRemoval&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  SignalRemoval& operator=(SignalRemoval&& other) noexcept;
  SignalRemoval(const SignalRemoval&) = delete;
  SignalRemoval& operator=(const SignalRemoval&) = delete;

  // The file is no longer the handler's to remove. Call it before the file's
  // last descriptor closes, so that its inode cannot pass to a new file first.
  void Release() noexcept;

 private:
  int slot_ = -1;
};

// For a signal handler: removes each registered file whose name still holds
// it, the latest registered first (a scratch file before the lock that
// guards it), each at most once. Async-signal-safe; keeps errno.
void RemoveRegisteredFilesNow() noexcept;

}  // namespace quelt
