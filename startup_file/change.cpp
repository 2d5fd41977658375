// The old start-up file against what the reader took from it: its bytes read
// again through the descriptor F10 opened, a piece at a time.
#include "startup_file/change.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "startup_file/common.h"

namespace quelt {

namespace {

constexpr size_t kPiece = 4096;

// The file's bytes from where `fd` stands to its end are `expected`.
bool HoldsBytes(FileSystem& fileSystem, int fd, std::string_view expected, const std::string& shown) {
  char piece[kPiece];
  for (;;) {
    const ssize_t got = fileSystem.Read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RaiseSystemError(errno, StartupFilePlace(kChangedSinceRead), shown);
    if (got == 0) return expected.empty();
    const auto size = static_cast<size_t>(got);
    if (size > expected.size() || std::memcmp(piece, expected.data(), size) != 0) return false;
    expected.remove_prefix(size);
  }
}

}  // namespace

bool SameAsRead(FileSystem& fileSystem, int fd, const struct stat& now, const RunState& state,
                const std::string& shown) {
  if (!state.startupFileRead) return false;
  const FileIdentity& read = *state.startupFileRead;
  const FileIdentity current = IdentityOf(now);
  if (current.device != read.device || current.inode != read.inode) return false;
  if (!state.startupFileContent) return current == read;
  const std::string& content = *state.startupFileContent;
  return static_cast<uint64_t>(now.st_size) == content.size() && HoldsBytes(fileSystem, fd, content, shown);
}

}  // namespace quelt
