# Signals give the terminal back: normal screen, cursor shown, keypad local,
# the modes it had (echo, icanon), then the exit status 128 + signal; a
# crash signal then kills the program as it would have. A normal end (Esc in
# the editor) gives the terminal back the same way.
source "$(dirname "$0")/lib.sh"

terminal_given_back() {
  local description=$1
  wait_for 'quelt-ended$' || return
  check_eq "$description: normal screen" "$(pane_flag alternate_on)" 0
  check_eq "$description: cursor shown" "$(pane_flag cursor_flag)" 1
  check_eq "$description: keypad local" "$(pane_flag keypad_flag)$(pane_flag keypad_cursor_flag)" 00
  local modes
  modes=" $(stty_after | tr '\n' ' ') "
  check_contains "$description: echo" "$modes" " echo "
  check_contains "$description: icanon" "$modes" " icanon "
  check_contains "$description: isig" "$modes" " isig "
  check "$description: title not left on the screen" not_on_screen "QUELT v2.0"
}

at_question() {
  wait_for "Press any key" || return 1
  send x
  wait_for "Is your monitor multi-color?"
}

for case in "TERM title 143" "TERM question 143" "HUP title 129" "INT question 130" "QUIT title 131" \
  "SEGV title 139" "ABRT question 134"; do
  read -r signal place expected <<<"$case"
  quelt_start
  if [ "$place" = title ]; then wait_for "Press any key" || continue; else at_question || continue; fi
  signal_quelt "$signal"
  check_eq "SIG$signal at the $place: exit status" "$(wait_exit)" "$expected"
  terminal_given_back "SIG$signal at the $place"
done

quelt_start
at_question && send y
wait_for "Enter PF# or <esc>:" && send Escape
check_eq "Esc in the editor: exit status" "$(wait_exit)" 0
terminal_given_back "normal end"
