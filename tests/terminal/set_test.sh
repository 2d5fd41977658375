# quelt --set on the real program: without any terminal (no TERM, standard
# input closed, no controlling terminal), the display kind from the
# terminal when --display is not given, an illegal value refused with
# nothing written, words with control bytes and a backslash escaped once in
# the usage error, a second identical --set that writes nothing at all, a
# dry run, and --check reading back what was set.
source "$(dirname "$0")/../support/tmux_lib.sh"

# Inode, size, modification time to the nanosecond and the bytes' digest.
identity() { printf '%s %s\n' "$(stat -c '%i %s %y' "$1")" "$(cksum <"$1")"; }

# ----- no terminal at all: env -i, setsid, standard input closed

dir=$(quelt_new_dir)
printf 'KORVANE Start-up file created/revised 01-01-2020\r\n&C 15,120,31\r\n# kept until a write\r\n' >"$dir/KORVANE.INI"
out=$(env -i setsid "$QUELT" -C "$dir" --display=multi --set A=15/1 --set cmd-window-frame='15 on 4' \
  --edit-mode=replace <&- 2>"$QUELT_TMP/err")
check_eq "no terminal: exit status" "$?" 0
check_eq "no terminal: what changed" "$out" "$(printf 'A multi-colour 30 -> 31 (14/1 -> 15/1)\nC multi-colour 31 -> 79 (15/1 -> 15/4)\nedit mode INSERT -> REPLACE')"
check_eq "no terminal: nothing on stderr" "$(cat "$QUELT_TMP/err")" ""
check "no terminal: the file as F10 on a multi-colour monitor writes it" \
  same_content "$dir/KORVANE.INI" "$(expected_file 'KORVANE Start-up file created/revised 01-01-2020' '%E' '%C' '&A 7,7,31' '&C 15,120,79')"
check_eq "no terminal: no scratch or lock file left" "$(ls "$dir")" KORVANE.INI
report=$(env -i "$QUELT" --check "$dir/KORVANE.INI")
check_contains "--check reads back A" "$report" "A Display utility: screen          7       7   31 = 15 on 1"
check_contains "--check reads back C, the other kinds as they were" "$report" \
  "C Cmd window: frame               15     120   79 = 15 on 4"
check_contains "--check reads back the edit mode" "$report" "Edit mode: REPLACE"

# The same again: nothing is written, not even the date.
before=$(identity "$dir/KORVANE.INI")
sleep 0.05
out=$(env -i setsid "$QUELT" -C "$dir" --display=multi --set A=15,1 --set C='15 ON 4' --edit-mode=REPLACE </dev/null 2>&1)
check_eq "the same again: exit status" "$?" 0
check_eq "the same again: unchanged" "$out" unchanged
check_eq "the same again: same inode, size, time and bytes" "$(identity "$dir/KORVANE.INI")" "$before"

# A dry run says what would change and writes nothing.
out=$(env -i setsid "$QUELT" -C "$dir" --display=adapter --set H=1 --set a=default --dry-run </dev/null 2>&1)
check_eq "dry run: exit status" "$?" 0
check_eq "dry run: what would change" "$out" "H adapter would change 112 -> 1"
check_eq "dry run: nothing written" "$(identity "$dir/KORVANE.INI")" "$before"

# An illegal value among legal ones: a usage error naming the item, the
# value and what is legal; nothing written.
env -i setsid "$QUELT" -C "$dir" --display=single --set A=7 --set G=9 </dev/null >"$QUELT_TMP/out" 2>"$QUELT_TMP/err"
check_eq "illegal value: exit status" "$?" 2
check_eq "illegal value: the message" "$(head -1 "$QUELT_TMP/err")" \
  "quelt: G (Col headings stripe) on a single-colour monitor: '9' is not legal; use 7, 15, 112 or 120, or default"
check_eq "illegal value: nothing on stdout" "$(cat "$QUELT_TMP/out")" ""
check_eq "illegal value: nothing written" "$(identity "$dir/KORVANE.INI")" "$before"
env -i setsid "$QUELT" -C "$dir" --display=multi --set B=0/0 </dev/null 2>"$QUELT_TMP/err"
check_eq "0 on 0: exit status" "$?" 2
check_contains "0 on 0: the message" "$(cat "$QUELT_TMP/err")" "B (Display utility: fields) on a multi-colour monitor: '0/0' is not legal"

# Words of the command line with control bytes and a backslash: the usage
# error shows each of those bytes as \xNN, once.
usage_shown() {
  local label=$1 expected=$2
  shift 2
  env -i setsid "$QUELT" -C "$dir" "$@" </dev/null >/dev/null 2>"$QUELT_TMP/err"
  check_eq "$label: exit status" "$?" 2
  check_eq "$label: the message" "$(head -1 "$QUELT_TMP/err")" "$expected"
}
usage_shown "hostile value" \
  "quelt: A (Display utility: screen) on a multi-colour monitor: '\x1B[2J\x5C' is not legal; use a foreground 0-15 and a background 0-7, not 0 on 0, as 15/1, 15,1 or '15 on 1', or default" \
  --display=multi --set $'A=\e[2J\\'
usage_shown "hostile edit mode" "quelt: invalid edit mode '\x1B]2;t\x07\x5C'; use insert or replace" \
  --set A=7 --display=single --edit-mode=$'\e]2;t\a\\'
usage_shown "hostile word" "quelt: unexpected argument 'x\x9B31m\x5Cy'" --set A=7 --display=single $'x\x9b31m\\y'
check_eq "hostile words: nothing written" "$(identity "$dir/KORVANE.INI")" "$before"

# Without --display and without a terminal the command says what it needs.
env -i setsid "$QUELT" -C "$dir" --set A=7 </dev/null >"$QUELT_TMP/out" 2>"$QUELT_TMP/err"
check_eq "no terminal, no --display: exit status" "$?" 2
check_contains "no terminal, no --display: names --display" "$(cat "$QUELT_TMP/err")" \
  "--set needs --display=adapter, single or multi to know which display kind to set: no controlling terminal"
check_eq "no terminal, no --display: nothing written" "$(identity "$dir/KORVANE.INI")" "$before"

# ----- on a terminal, without --display: the equipment decision

# A terminal without colours is a monochrome display adapter; no screen is
# taken over, the terminal stays as it was.
dir=$(quelt_new_dir)
quelt_start -t xterm-mono -d "$dir" -- --set A=9
check_eq "xterm-mono: exit status" "$(wait_exit)" 0
wait_for "A adapter 7 -> 9" || fail "xterm-mono: the change on standard output"
check "xterm-mono: the file made" grep -q $'^&A 9,7,30\r$' "$dir/KORVANE.INI"
check "xterm-mono: no %C" test "$(grep -c '%C' "$dir/KORVANE.INI")" = 0
terminal_given_back "--set on xterm-mono"

# NO_COLOR on a colour terminal: the adapter too.
quelt_start -e NO_COLOR=1 -d "$dir" -- --set A=1
check_eq "NO_COLOR: exit status" "$(wait_exit)" 0
wait_for "A adapter 9 -> 1" || fail "NO_COLOR: the change on standard output"

# On a colour terminal the monitor is the user's answer: the command asks
# for it and writes nothing.
before=$(identity "$dir/KORVANE.INI")
quelt_start -d "$dir" -- --set A=7
check_eq "colour terminal: exit status" "$(wait_exit)" 2
check_contains "colour terminal: names the kinds" "$(quelt_stderr)" \
  "--set on a colour terminal needs the monitor: --display=single (single-colour) or --display=multi (multi-colour)"
check_eq "colour terminal: nothing written" "$(identity "$dir/KORVANE.INI")" "$before"

# A terminal type the database does not know: as with no terminal.
quelt_start -t no-such-terminal -d "$dir" -- --set A=7
check_eq "unknown TERM: exit status" "$(wait_exit)" 2
check_contains "unknown TERM: the reason" "$(quelt_stderr)" "unknown terminal type 'no-such-terminal'"
