# Every way out of a run in tmux (its defaults, no configuration file) inside
# GNU screen inside xterm: tmux answers the start's question itself, and
# with its defaults leaves the mouse to screen, so a click there is screen's
# own; Esc waits for screen's wait for a lone Esc (300 ms), then tmux's
# (escape-time, 500 ms), then the program's; afterwards the next command
# runs clean.
source "$(dirname "$0")/../support/emulator_lib.sh"
emu_needs tmux-in-screen
emu_endings tmux-in-screen 1100
