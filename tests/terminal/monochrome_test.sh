# A monochrome display adapter (fewer than 8 colours, or NO_COLOR set and not
# empty) skips the monitor question: the 80-column editor follows the title.
# Its screen uses plain renditions, no colours.
source "$(dirname "$0")/../support/tmux_lib.sh"

run_monochrome() {
  local description=$1
  shift
  quelt_start "$@"
  to_title || return
  check_eq "$description: title bold, no colours" "$(grid_style 10 35)" "fg=default bg=default bold"
  check_eq "$description: prompt plain" "$(grid_style 20 40)" "fg=default bg=default"
  send x
  wait_menu mono || return
  check "$description: no question" not_on_screen "multi-color"
}

run_monochrome "TERM=xterm-mono" -t xterm-mono
run_monochrome "NO_COLOR=1" -e NO_COLOR=1

# The editor's samples row: 112 reverse, 1 underline, 9 bold underline.
check_eq "112 reverse" "$(grid_style 22 37)" "fg=default bg=default reverse"
check_eq "1 underline" "$(grid_style 22 45)" "fg=default bg=default underline"
check_eq "9 bold underline" "$(grid_style 22 47)" "fg=default bg=default bold underline"

quelt_start -e NO_COLOR=
to_question && note "an empty NO_COLOR leaves colour on"
