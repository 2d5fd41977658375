# A window too small for the screen shows a notice instead, with the size
# the screen in use needs (80x23 for the title, 40x23 for the 40-column
# screens); the program goes on, and the screen comes back as soon as the
# window is large enough. A window too large to draw, or one curses cannot
# take for want of memory, shows a notice too. Keys typed while the notice
# shows are dropped, F10 included; Esc ends the run there with status 0 and
# nothing written.
source "$(dirname "$0")/../support/tmux_lib.sh"

# Bytes the program has read so far: its keys, at the title and the menus.
bytes_read() { awk '$1 == "rchar:" { print $2 }' "/proc/$QUELT_PID/io"; }
read_at_least() { [ "$(bytes_read)" -ge "$1" ]; }
# send_dropped BYTES KEY...: sends the keys and waits until the program has
# read their BYTES bytes, so that they came while the notice showed.
send_dropped() {
  local until=$(($(bytes_read) + $1))
  shift
  send "$@"
  wait_until "the program to read the keys" 5 read_at_least "$until"
}

quelt_start -s 60x20
wait_for "QUELT needs a window of at least 80x23; this one is 60x20."
check "the notice says what keys do" screen_has "Keys are ignored until the window fits; Esc quits without"
check "no title in the small window" not_on_screen "QUELT v2.0"
send_dropped 1 x
resize 80 24
wait_for_grid 10 35 "QUELT v2.0" && note "80x24 shows the title; the x typed meanwhile did not leave it"
check_eq "prompt at its place" "$(grid_text 20 40 17)" "Press any key ..."

# The 40-column question needs only 40 columns.
to_question
resize 30 22
wait_for "40x23;" && check "notice names the size" screen_has "30x22."
send_dropped 1 y
resize 40 25
wait_for_grid 12 2 "$QUELT_QUESTION" && note "the question again: the y typed meanwhile was no answer"
resize 100 30
wait_for_grid 12 2 "$QUELT_QUESTION" && note "centred in 100x30"
check "nothing left of the screen" test -z "$(pane_text 15 1 30 | tr -d ' ')"

# At the menu: F9 and F10 while the notice shows change and write nothing.
send y
wait_for_grid 16 4 "Enter PF# or <esc>:"
resize 39 24
wait_for "this one is 39x24."
send_dropped 10 F9 F10
resize 40 24
wait_for_grid 16 4 "Enter PF# or <esc>:" && note "the menu again"
check_eq "F9 while hidden: the edit mode as it was" "$(grid_cells 11 30 7)" "INSERT "
check "F10 while hidden: still running" quelt_running
check_eq "F10 while hidden: nothing written" "$(ls -A "$QUELT_DIR")" ""

# A size curses could not hold (65535x65535, as a terminal may report it):
# the notice, drawn in the part of the window curses has, and no crash;
# keys dropped; the screen back once the size is one it can hold.
tty=$(pane_flag pane_tty)
stty -F "$tty" rows 65535 cols 65535
wait_for "1024x512; this one is 65535x65535."
check "65535x65535: still running" quelt_running
send_dropped 5 F9
stty -F "$tty" rows 24 cols 40
wait_for_grid 16 4 "Enter PF# or <esc>:" && note "the menu again at 40x24"
check_eq "F9 at 65535x65535: the edit mode as it was" "$(grid_cells 11 30 7)" "INSERT "

# Esc while the notice shows ends the run without writing.
resize 40 10
wait_for "this one is 40x10."
send Escape
check_eq "Esc while hidden: exit status" "$(wait_exit)" 0
wait_for 'quelt-ended$'
check_eq "Esc while hidden: normal screen" "$(pane_flag alternate_on)" 0
check_eq "Esc while hidden: cursor shown" "$(pane_flag cursor_flag)" 1
check_contains "Esc while hidden: line modes back" " $(stty_after | tr '\n' ' ') " " icanon "
check_eq "Esc while hidden: nothing written" "$(ls -A "$QUELT_DIR")" ""
check_eq "Esc while hidden: nothing on stderr" "$(quelt_stderr)" ""

# A size curses cannot take for want of memory (an address space of 20 MB,
# where 1000x500 needs some 40 MB more): the notice says so and the program
# goes on; the screen comes back at a size curses can take.
if ldd "$QUELT" 2>/dev/null | grep -q libasan; then
  note "built with the address sanitizer, which needs more address space: no memory limit case"
else
  limited="$QUELT_TMP/limited-quelt"
  printf '#!/bin/sh\nulimit -v 20000\nexec %q "$@"\n' "$QUELT" >"$limited"
  chmod +x "$limited"
  # Starting through the shell, and curses' failing try at the large size,
  # take seconds on a loaded machine (alone, under 2 s for the whole case):
  # each wait here may take 30 s.
  limit=30
  QUELT=$limited quelt_start
  if wait_for "Press any key" "$limit"; then
    tty=$(pane_flag pane_tty)
    stty -F "$tty" rows 500 cols 1000
    wait_for "QUELT could not take the window's new size of 1000x500." "$limit"
    check "1000x500 without the memory: still running" quelt_running
    stty -F "$tty" rows 25 cols 80
    QUELT_GRID_WIDTH=80
    wait_for_grid 10 35 "QUELT v2.0" "$limit" && note "the title again at 80x25"
  fi
fi
