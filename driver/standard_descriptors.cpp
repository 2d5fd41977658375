// The closed standard descriptors opened on /dev/null, lowest first, so that
// each open takes the very number that was closed.
#include "driver/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quelt {

namespace {

// Set once, at start, before anything else runs.
bool inputClosedAtStart = false;

}  // namespace

bool OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDIN_FILENO) inputClosedAtStart = true;
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened == fd) continue;
    if (opened >= 0) ::close(opened);
    return false;
  }
  return true;
}

bool StandardInputClosedAtStart() { return inputClosedAtStart; }

}  // namespace quelt
