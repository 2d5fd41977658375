// The closed standard descriptors opened on /dev/null, lowest first, so that
// each open takes the very number that was closed. Each is opened the other
// way round (input for writing, output and error for reading), as gnulib
// and xz do: a report written to an output the caller closed then fails
// with EBADF and is told as a write error, instead of vanishing as if it
// had been read.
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
    const int opened = ::open("/dev/null", O_NOCTTY | (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
    if (opened == fd) continue;
    if (opened >= 0) ::close(opened);
    return false;
  }
  return true;
}

bool StandardInputClosedAtStart() { return inputClosedAtStart; }

}  // namespace quelt
