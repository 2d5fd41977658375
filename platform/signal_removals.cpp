// The registry of files to remove on a signal: a few fixed slots, each
// filled before its directory is set and emptied after it is cleared, so
// that a handler that finds a directory finds the whole entry.
#include "platform/signal_removals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace quelt {

namespace {

constexpr int kSlots = 4;
constexpr size_t kLongestName = 31;

struct Slot {
  std::atomic<bool> taken{false};
  // -1 while the entry is being filled or emptied, or once removed.
  std::atomic<int> directory{-1};
  std::atomic<uint64_t> device{0}, inode{0}, order{0};
  char name[kLongestName + 1] = {};
};

Slot slots[kSlots];
std::atomic<uint64_t> registrations{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void RemoveIfStillThere(Slot& slot) {
  const int directory = slot.directory.exchange(-1);
  if (directory < 0) return;
  struct stat info {};
  if (::fstatat(directory, slot.name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      static_cast<uint64_t>(info.st_dev) == slot.device.load() &&
      static_cast<uint64_t>(info.st_ino) == slot.inode.load()) {
    ::unlinkat(directory, slot.name, 0);
  }
}

}  // namespace

SignalRemoval::SignalRemoval(int directory, const char* name, const struct stat& identity) {
  if (directory < 0) return;
  const size_t length = std::strlen(name);
  if (length > kLongestName) throw std::logic_error("a name too long to remove on a signal");
  for (int index = 0; index < kSlots; ++index) {
    bool free = false;
    if (!slots[index].taken.compare_exchange_strong(free, true)) continue;
    Slot& slot = slots[index];
    std::memcpy(slot.name, name, length + 1);
    slot.device = identity.st_dev;
    slot.inode = identity.st_ino;
    slot.order = ++registrations;
    slot.directory = directory;
    slot_ = index;
    return;
  }
  throw std::logic_error("more files to remove on a signal than there are slots");
}

SignalRemoval& SignalRemoval::operator=(SignalRemoval&& other) noexcept {
  if (this != &other) {
    Release();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void SignalRemoval::Release() noexcept {
  if (slot_ < 0) return;
  Slot& slot = slots[slot_];
  slot.directory = -1;
  slot.device = 0;
  slot.inode = 0;
  slot.order = 0;
  slot.taken = false;
  slot_ = -1;
}

void RemoveRegisteredFilesNow() noexcept {
  const int savedErrno = errno;
  // Latest first: at each turn the entry with the highest order not yet taken.
  uint64_t below = UINT64_MAX;
  for (int turn = 0; turn < kSlots; ++turn) {
    int latest = -1;
    uint64_t latestOrder = 0;
    for (int index = 0; index < kSlots; ++index) {
      const uint64_t order = slots[index].order.load();
      if (order != 0 && order < below && order > latestOrder) {
        latest = index;
        latestOrder = order;
      }
    }
    if (latest < 0) break;
    below = latestOrder;
    RemoveIfStillThere(slots[latest]);
  }
  errno = savedErrno;
}

}  // namespace quelt
