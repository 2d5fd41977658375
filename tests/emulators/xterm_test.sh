# Every way out of a run in xterm, as a user has it, on a virtual X server:
# afterwards the next command runs clean, nothing typed after the run is
# lost, and the modes and the scroll region are as they were.
source "$(dirname "$0")/../support/emulator_lib.sh"
emu_needs xterm
emu_endings xterm
