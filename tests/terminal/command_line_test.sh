# The command line on the real program: -C works on another directory,
# --display skips the question (and wins over NO_COLOR, but not over a
# terminal without colours), F10 says on standard output which file it
# wrote, and --check runs without any terminal at all.
source "$(dirname "$0")/../support/tmux_lib.sh"

# -C DIR and --display=multi with NO_COLOR set: the colour editor at once,
# and F10 writes DIR/KORVANE.INI, not the starting directory's.
target=$(quelt_new_dir)
printf '&C 15,15,31\r\n' >"$target/KORVANE.INI"
start=$(quelt_new_dir)
quelt_start -d "$start" -e NO_COLOR=1 -- -C "$target" --display=multi
wait_for "Press any key" && send x
QUELT_GRID_WIDTH=40
wait_for_grid 1 2 "PF   Attribute             Fore Back" || exit 1
check "-C, --display=multi: no question" not_on_screen "multi-color"
check_eq "-C: item 3 read from DIR" "$(grid_text 5 30 8)" " 15    1"
send F10
check_eq "F10: exit status" "$(wait_exit)" 0
check "F10: DIR/KORVANE.INI rewritten with %C" grep -q '%C' "$target/KORVANE.INI"
check_eq "F10: nothing in the starting directory" "$(ls -A "$start")" ""
wait_for "quelt: wrote $(cd "$target" && pwd -P)/KORVANE.INI" || fail "F10: the line on standard output"
terminal_given_back "F10 after -C"

# --display=single on a colour terminal: the 40-column monochrome editor.
quelt_start -- --display=single
wait_for "Press any key" && send x
QUELT_GRID_WIDTH=40
wait_for_grid 1 2 "PF   Attribute             Parameter" || exit 1
check "--display=single: no question" not_on_screen "multi-color"
send Escape
check_eq "--display=single: Esc" "$(wait_exit)" 0

# --display=adapter on a colour terminal: the 80-column editor.
quelt_start -- --display=adapter
wait_for "Press any key" && send x
QUELT_GRID_WIDTH=80
wait_for_grid 1 21 "PF   Attribute             Parameter" || exit 1
send Escape
check_eq "--display=adapter: Esc" "$(wait_exit)" 0

# A colour kind on a terminal without colours is refused before the screen
# is taken over.
quelt_start -t xterm-mono -- --display=multi
check_eq "--display=multi on xterm-mono: exit status" "$(wait_exit)" 1
check_contains "--display=multi on xterm-mono: message" "$(quelt_stderr)" "cannot show colours"
terminal_given_back "refused display kind"

# --check needs no terminal: no controlling tty, no TERM, stdin closed.
dir=$(quelt_new_dir)
printf '%%E\r\n&A 99999\r\n' >"$dir/BAD.INI"
printf '&B 1,2,3\n' >"$dir/KORVANE.INI"
out=$(cd "$dir" && setsid env -u TERM "$QUELT" --check </dev/null 2>&1)
check_eq "--check without a terminal: exit status" "$?" 0
check_contains "--check: the item line" "$out" "item B (Display utility: fields): adapter 1; single-colour 2; multi-colour 3"
out=$(setsid env -u TERM "$QUELT" -C "$dir" --check BAD.INI </dev/null 2>&1)
check_eq "--check on an overflow: exit status" "$?" 1
check_contains "--check on an overflow: its line, by the path under -C" "$out" "quelt: $dir/BAD.INI, line 2: &A 99999"
check_eq "--check: nothing written" "$(ls "$dir")" "$(printf 'BAD.INI\nKORVANE.INI')"
setsid "$QUELT" --help >/dev/full 2>/dev/null
check_eq "--help on a full disk: exit status" "$?" 1
setsid "$QUELT" --frobnicate </dev/null >/dev/null 2>"$dir/usage"
check_eq "unknown option: exit status" "$?" 2
check_contains "unknown option: the hint" "$(cat "$dir/usage")" "Try 'quelt --help'"
