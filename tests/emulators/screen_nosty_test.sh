# Every way out of a run in GNU screen inside xterm, the shell without STY
# (as after ssh -t, su - or sudo -i from inside screen): the program knows
# screen by its answer to the start's question and asks it for no clicks,
# so Esc ends the run within screen's own wait for a lone Esc (300 ms) and
# the program's (25 ms); afterwards the next command runs clean.
source "$(dirname "$0")/../support/emulator_lib.sh"
emu_needs screen-nosty
emu_endings screen-nosty 575
