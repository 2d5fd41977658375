# Mouse clicks, sent as the SGR reports a terminal makes: the program asks
# for them (modes 1000 and 1006) where the terminal has them, a click on
# the title continues, a click on a menu line acts as its key, a click in an
# open field does nothing, and the mouse modes are off again on every
# ending; inside tmux any TERM gets them; --no-mouse, a terminal without a
# mouse and one whose F1 is the older report's start ask for nothing.
source "$(dirname "$0")/../support/tmux_lib.sh"

# click ROW COL: a press and a release of the first button on the grid's
# cell, as the terminal reports them in the pane's coordinates.
click() {
  local top left rows columns
  read -r columns rows <<<"$(qtmux display-message -p -t quelt '#{pane_width} #{pane_height}')"
  top=$(((rows >= 25 ? rows - 25 : 0) / 2))
  left=$(((columns - QUELT_GRID_WIDTH) / 2))
  send_text $'\e'"[<0;$((left + $2));$((top + $1))M"$'\e'"[<0;$((left + $2));$((top + $1))m"
}
mouse_modes() { echo "$(pane_flag mouse_standard_flag)$(pane_flag mouse_sgr_flag)"; }

quelt_start
to_title || exit 1
check_eq "the title: mouse reports asked for" "$(mouse_modes)" 11
click 5 5
QUELT_GRID_WIDTH=40
wait_for_grid 12 2 "$QUELT_QUESTION" && note "a click on the title continues"
send y
wait_menu y || exit 1
click 11 3
wait_for_grid 11 30 "REPLACE" && note "a click on line 9 toggles the edit mode"
click 11 31
wait_for_grid 11 30 "INSERT" && note "a click on the indicator toggles it back"
# Each of the lines of F1..F8 opens its item's field; Esc there puts the
# built-in value back and returns to the menu.
for item in 1 2 3 4 5 6 7 8; do
  click $((item + 2)) 3
  wait_cursor $((item + 2)) 31 || fail "a click on line $item: no field"
  send Escape
  wait_menu y || break
done
click 13 3
click 3 30
click 3 1
wait_cursor 3 31 && note "a click on line 1 opens item 1's field"
click 12 2
click 14 3
send_text 5
send Enter
wait_cursor 3 36 || fail "the background field after clicks in the foreground field"
send Enter
wait_menu y
check_eq "clicks in the field did nothing: item 1" "$(grid_text 3 30 8)" "  5    1"
check "clicks in the field: still running" quelt_running
click 12 2
check_eq "a click on line 10: exit status" "$(wait_exit)" 0
check "a click on line 10 writes" test -f "$QUELT_DIR/KORVANE.INI"
terminal_given_back "after a click on line 10"
check_eq "after a click on line 10: mouse reports off" "$(mouse_modes)" 00

# The esc line quits; a signal switches the reports off too.
quelt_start
to_menu y || exit 1
click 14 3
check_eq "a click on the esc line: exit status" "$(wait_exit)" 0
check_eq "a click on the esc line: nothing written" "$(ls -A "$QUELT_DIR")" ""
check_eq "after the esc line: mouse reports off" "$(mouse_modes)" 00
quelt_start
to_menu y || exit 1
signal_quelt TERM
check_eq "SIGTERM: exit status" "$(wait_exit)" 143
check_eq "SIGTERM: mouse reports off" "$(mouse_modes)" 00

# Inside tmux the SGR form is there whatever TERM says: with screen-256color
# (tmux's usual default-terminal, whose entry names the older form) clicks
# work; outside tmux an entry naming the older form still gets them asked
# for (the decoder takes that form whole).
quelt_start -t screen-256color
to_title || exit 1
check_eq "TERM=screen-256color in tmux: mouse reports asked for" "$(mouse_modes)" 11
click 5 5
QUELT_GRID_WIDTH=40
wait_for_grid 12 2 "$QUELT_QUESTION" && note "TERM=screen-256color: a click on the title continues"
send y
wait_menu y && click 11 3
wait_for_grid 11 30 "REPLACE" && note "TERM=screen-256color: a click on line 9 toggles the edit mode"
click 14 3
check_eq "TERM=screen-256color: a click on the esc line: exit status" "$(wait_exit)" 0
check_eq "TERM=screen-256color: after the esc line: mouse reports off" "$(mouse_modes)" 00
quelt_start -t rxvt-unicode-256color -u TMUX
to_title && check_eq "TERM=rxvt-unicode-256color outside tmux: mouse reports asked for" "$(mouse_modes)" 11

# No reports asked for with --no-mouse, where the terminal has no mouse
# (vt100 outside tmux), or where the older report's start is a key (F1 on
# SCO consoles), even inside tmux; clicks then reach nothing.
for case in "--no-mouse|xterm-256color|" "|vt100|TMUX" "|scoansi|"; do
  IFS='|' read -r option term unset <<<"$case"
  quelt_start -t "$term" ${unset:+-u "$unset"} -- $option
  to_title || continue
  check_eq "${option:-TERM=$term}${unset:+ without $unset}: no mouse reports asked for" "$(mouse_modes)" 00
done
