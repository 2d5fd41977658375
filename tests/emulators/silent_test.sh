# Every way out of a run on a terminal that never answers (xterm behind a
# relay that drops every device attributes question, as a pty relay, an
# expect script or a serial line may): no click is asked for, no ending
# waits for an answer, so Esc and F10 bring the prompt back within 100 ms;
# afterwards the next command runs clean.
source "$(dirname "$0")/../support/emulator_lib.sh"
emu_needs silent
emu_endings silent 100
