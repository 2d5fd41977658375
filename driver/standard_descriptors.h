// Standard input, output and error that the program was started without.
// A descriptor 0, 1 or 2 left closed would be taken by the next file the
// program opens (a directory, the lock file), and a read of standard input
// or a message on standard error would then reach that file. As coreutils
// and daemons do, each closed one is opened on /dev/null first of all, in
// the mode that makes its ordinary use fail: what the program has to say
// on a closed standard output is a write error, not a success.
#pragma once

namespace quelt {

// Opens /dev/null on each of descriptors 0 to 2 that is closed; false when
// it cannot be opened (then the program must not go on).
bool OpenClosedStandardDescriptors();

// Whether standard input was closed when the program started: what reads
// it then reads nothing, and says so.
bool StandardInputClosedAtStart();

}  // namespace quelt
