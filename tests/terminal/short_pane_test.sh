# A window of 23 rows, as tmux leaves of an 80x24 terminal under its status
# line, shows every screen and takes every key: the title, the question and
# the menus as in 24 rows; the one line of row 24 (the colour editor's
# "Black=0 ...") moves up into the blank row 23 above it; fields, F9 and F10
# work; the 40-column screens need 40x23. The notice is for smaller windows
# only. An error stop at 23 rows gives its message as anywhere.
source "$(dirname "$0")/../support/tmux_lib.sh"

# Grid rows 1-22 stand on pane rows 1-22 at 23 rows, as at 24 (grid_text).
black_line="Black=0  Gray=8  Default=<esc>"
# lifted_text COL LEN: the text of grid row 24 from COL, on the pane's row 23.
lifted_text() {
  local at
  read -r _ at <<<"$(grid_to_pane 24 "$1")"
  pane_text 23 "$at" "$2"
}

# ----- the title and the question, 80x23 and 40x23
quelt_start -s 80x23
to_title || exit 1
check "80x23 title: no notice" not_on_screen "QUELT needs"
check_eq "80x23 title: its line" "$(grid_text 10 35 10)" "QUELT v2.0"
check "80x23 title: the cursor after the prompt" cursor_at_grid 20 59
to_question || exit 1
resize 40 23
wait_for_grid 12 2 "$QUELT_QUESTION" && note "40x23: the question"
check "40x23 question: no notice" not_on_screen "QUELT needs"

# ----- the colour editor: row 24's line in row 23, a field, F9 and F10
send y
wait_menu y || exit 1
check_eq "40x23 colour editor: the strip on row 22" "$(grid_text 22 3 5)" "1 2 3"
check_eq "40x23 colour editor: row 24's line on pane row 23" "$(lifted_text 5 ${#black_line})" "$black_line"
check_eq "40x23 colour editor: legal values on row 19" "$(grid_text 19 13 13)" "Legal values:"
resize 80 23
wait_menu y || exit 1
check_eq "80x23 colour editor: row 24's line on pane row 23" "$(lifted_text 5 ${#black_line})" "$black_line"
send F9
wait_for_cells 11 30 "REPLACE" && note "80x23: F9 toggles the edit mode"
open_field F1 3 31 || exit 1
send_text 3
wait_cursor 3 32 && note "80x23: the field takes a digit"
send Enter
wait_cursor 3 36 && send Enter
wait_menu y || exit 1
check_eq "80x23: item 1 edited" "$(editor_rows | head -1)" "1 3 1"
edit_and_write || exit 1
check_eq "80x23 F10: exit status" "$(wait_exit)" 0
written=$(cat "$QUELT_DIR/KORVANE.INI" 2>/dev/null)
check_contains "80x23 F10: item 1 written, 3 on 1" "$written" "&A 7,7,19"
check_contains "80x23 F10: the frame written, 15 on 4" "$written" "&C 15,15,79"
check_contains "80x23 F10: the edit mode F9 set" "$("$QUELT" --check "$QUELT_DIR/KORVANE.INI")" "Edit mode: REPLACE"
terminal_given_back "80x23 F10"

# ----- the monochrome editors: rows 21-23 as they are, row 24 blank
quelt_start -s 80x23
to_menu n || exit 1
check_eq "80x23 single-colour editor: parameters on row 21" "$(grid_text 21 3 11)" "Parameters:"
check_eq "80x23 single-colour editor: default on row 23" "$(grid_text 23 13 13)" "Default=<esc>"
send Escape
check_eq "80x23 single-colour editor: Esc" "$(wait_exit)" 0

quelt_start -s 80x23 -t xterm-mono
to_menu mono || exit 1
check_eq "80x23 adapter: samples on row 22" "$(grid_text 22 32 16)" "7 15 112 120 1 9"
check_eq "80x23 adapter: default on row 23" "$(grid_text 23 32 13)" "Default=<esc>"
open_field F7 9 49 || exit 1
send_text 9
wait_for_grid 9 49 "9" && send Enter
wait_cursor 16 44 && check_eq "80x23 adapter: item 7 now 9" "$(grid_text 9 49 6)" "  9  X"
send F10
check_eq "80x23 adapter F10: exit status" "$(wait_exit)" 0
check_contains "80x23 adapter F10: written" "$(cat "$QUELT_DIR/KORVANE.INI" 2>/dev/null)" "&G 9,"

# ----- the notice below 23 rows, and the screen back at 23
quelt_start -s 80x22
wait_for "QUELT needs a window of at least 80x23; this one is 80x22." || exit 1
resize 80 23
wait_for_grid 10 35 "QUELT v2.0" && note "80x23 after 80x22: the title"
to_question || exit 1
resize 40 22
wait_for "at least 40x23;" && check "40x22: the notice names the size" screen_has "this one is 40x22."
send Escape
check_eq "40x22: Esc" "$(wait_exit)" 0

# ----- error stops at 23 rows: at the start, and in F10's write
dir=$(quelt_new_dir)
printf '&C 4E4\r\n' >"$dir/KORVANE.INI"
quelt_start -s 80x23 -d "$dir"
to_title && send x
expect_stop "80x23, a file that overflows" Overflow "KORVANE.INI, line 1: &C 4E4"
terminal_given_back "80x23 error stop"

if can_strace; then
  log=$QUELT_TMP/short-pane.strace
  start_via "$(strace_launcher)" -s 80x23 -e "FAULT_LOG=$log" -e "FAULT_INJECT=write:error=ENOSPC"
  to_menu y || exit 1
  send F10
  expect_stop "80x23, F10 on a full disk" "Disk full" "No space left on device"
  terminal_given_back "80x23 F10's error stop"
else
  skip "80x23 F10's error stop: strace cannot trace here"
fi
