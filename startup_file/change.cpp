// The old start-up file against what the reader took from it: its bytes read
// again through a descriptor, a piece at a time, hashed as they pass.
#include "startup_file/change.h"

#include <fcntl.h>

#include <cerrno>
#include <string_view>

#include "startup_file/common.h"

namespace quelt {

namespace {

constexpr size_t kPiece = 4096;

// The file's bytes from where `fd` stands are `digest`'s: at most its count
// of them are read, and for a `whole` file one more, which must not come.
// With `bytes`, they are collected there too.
bool HoldsDigest(FileSystem& fileSystem, int fd, const ContentDigest& digest, bool whole, const std::string& shown,
                 std::string* bytes) {
  char piece[kPiece];
  ByteHasher hasher;
  for (;;) {
    const uint64_t left = digest.count - hasher.count();
    // One byte past the count tells a whole file that grew.
    const size_t wanted = left >= kPiece ? kPiece : static_cast<size_t>(left) + (whole ? 1 : 0);
    if (wanted == 0) break;
    const ssize_t got = fileSystem.Read(fd, piece, wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RaiseSystemError(errno, StartupFilePlace(kChangedSinceRead), shown);
    if (got == 0) break;
    if (static_cast<uint64_t>(got) > left) return false;
    hasher.Add(piece, static_cast<size_t>(got));
    if (bytes) bytes->append(piece, static_cast<size_t>(got));
  }
  return DigestOf(hasher) == digest;
}

}  // namespace

bool SameAsRead(FileSystem& fileSystem, int fd, const struct stat& now, const RunState& state,
                const std::string& shown) {
  if (!state.startupFileRead) return false;
  const FileIdentity& read = *state.startupFileRead;
  const FileIdentity current = IdentityOf(now);
  if (current.device != read.device || current.inode != read.inode) return false;
  const std::optional<ContentDigest>& digest = state.startupFileDigest;
  if (!digest || digest->count != static_cast<uint64_t>(read.size)) return current == read;
  return static_cast<uint64_t>(now.st_size) == digest->count &&
         HoldsDigest(fileSystem, fd, *digest, true, shown, nullptr);
}

std::optional<std::string> BytesAsRead(FileSystem& fileSystem, int fd, const std::string& name,
                                       const RunState& state, const std::string& shown) {
  if (!state.startupFileRead || !state.startupFileDigest) return std::nullopt;
  const ContentDigest& digest = *state.startupFileDigest;
  // Opened anew, at its start: the reading left `fd` at its end.
  const int own = fileSystem.Reopen(fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (own < 0 && errno == ESTALE) return std::nullopt;
  if (own < 0) RaiseSystemError(errno, StartupFilePlace(kChangedSinceRead), shown);
  std::string bytes;
  bool same = false;
  try {
    same = HoldsDigest(fileSystem, own, digest, digest.count == static_cast<uint64_t>(state.startupFileRead->size),
                       shown, &bytes);
  } catch (const ErrorStop&) {
    fileSystem.Close(own);
    throw;
  }
  fileSystem.Close(own);
  if (!same) return std::nullopt;
  return bytes;
}

}  // namespace quelt
