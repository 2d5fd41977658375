# On a terminal that keeps one screen (no alternate screen: GNU screen with
# altscreen off, tmux with alternate-screen off, or an entry without smcup
# such as the Linux console's) every ending leaves the cursor at the start
# of the last line, as curses' own ending does: the normal ending and the
# ending signals alike (the stop: job_control_test). The shell's next
# output comes there.
source "$(dirname "$0")/../support/tmux_lib.sh"

# ends_on_last_line WHAT STATUS: the pane script's "exit=STATUS" on the last
# line but one (written where the program left the cursor, then scrolled up
# by the newline) and its prompt on the last line.
ends_on_last_line() {
  local rows
  wait_for 'quelt-ended$' || return
  rows=$(pane_flag pane_height)
  check_eq "$1: the exit line where the cursor was left" "$(pane_text $((rows - 1)) 1 $((5 + ${#2})))" "exit=$2"
  check_eq "$1: the prompt on the last line" "$(pane_text "$rows" 1 12)" 'quelt-ended$'
}

for setup in "alternate-screen off|xterm-256color" "no smcup|linux"; do
  IFS='|' read -r label term <<<"$setup"
  for ending in "Esc 0" "INT 130" "QUIT 131" "TERM 143"; do
    read -r how status <<<"$ending"
    quelt_start -s 80x30 -t "$term" -o alternate-screen=off
    to_menu y || continue
    if [ "$how" = Esc ]; then send Escape; else signal_quelt "$how"; fi
    check_eq "$label, $how: exit status" "$(wait_exit)" "$status"
    ends_on_last_line "$label, $how" "$status"
  done
done
