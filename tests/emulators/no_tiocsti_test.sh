# Every way out of a run in xterm with TIOCSTI refused, as Linux 6.2 and
# later refuse it where dev.tty.legacy_tiocsti is 0 (the refusal put in by a
# seccomp filter, tests/support/no_tiocsti.py): the drain can give no byte
# back, so it reads nothing unless a click is under way; the keys typed at
# once after a click that ends the run still reach the shell, the next
# command runs clean and the modes are as they were.
source "$(dirname "$0")/../support/emulator_lib.sh"
emu_needs xterm
EMU_WRAP="python3 $(cd "$(dirname "$0")/../support" && pwd)/no_tiocsti.py"
emu_endings xterm
# The refusal was in force in that shell: TIOCSTI under the same command
# fails there.
rm -f "$EMU_TMP/tiocsti"
emu_type "\$EMU_WRAP python3 -c 'import fcntl, termios; fcntl.ioctl(0, termios.TIOCSTI, b\"x\")' 2>\"\$EMU_TMP/tiocsti\"; echo \$? >>\"\$EMU_TMP/tiocsti\""
emu_wait_prompt
check "TIOCSTI is refused to the program there ($(tr '\n' ' ' <"$EMU_TMP/tiocsti"))" grep -q 'Input/output error' "$EMU_TMP/tiocsti"
