# Every way out of a run in PuTTY's own terminal (pterm, the terminal code of
# PuTTY), on a virtual X server: afterwards the next command runs clean,
# nothing typed after the run is lost, and the modes and the scroll region
# are as they were.
source "$(dirname "$0")/../support/emulator_lib.sh"
emu_needs pterm
emu_endings pterm
