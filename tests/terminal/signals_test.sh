# Signals give the terminal back: normal screen, cursor shown, keypad local,
# the modes it had (echo, icanon), then the exit status 128 + signal; a
# crash signal then kills the program as it would have. A normal end (Esc in
# the editor) gives the terminal back the same way.
source "$(dirname "$0")/../support/tmux_lib.sh"

given_back_and_cleared() {
  terminal_given_back "$1" || return
  check "$1: title not left on the screen" not_on_screen "QUELT v2.0"
}

for case in "TERM title 143" "TERM question 143" "HUP title 129" "INT question 130" "QUIT title 131" \
  "SEGV title 139" "ABRT question 134"; do
  read -r signal place expected <<<"$case"
  quelt_start
  "to_$place" || continue
  signal_quelt "$signal"
  check_eq "SIG$signal at the $place: exit status" "$(wait_exit)" "$expected"
  given_back_and_cleared "SIG$signal at the $place"
done

quelt_start
to_menu y && send Escape
check_eq "Esc in the editor: exit status" "$(wait_exit)" 0
given_back_and_cleared "normal end"
