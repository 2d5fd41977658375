# Every way out of a run in GNU screen inside xterm, with Debian's default
# settings (/etc/screenrc alone): Esc ends the run within screen's own wait
# for a lone Esc (maptimeout, 300 ms) and the program's (ESCDELAY, 25 ms),
# for the program asks screen for no clicks, which would hold Esc until the
# next key; afterwards the next command runs clean.
source "$(dirname "$0")/../support/emulator_lib.sh"
emu_needs screen
emu_endings screen 575
