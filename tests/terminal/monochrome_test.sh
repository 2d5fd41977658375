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

# --display=adapter on a colour terminal draws what the monochrome adapter
# shows, whatever the terminal's colours: every cell of the title and of the
# editor, margins included, looks as it does on a monochrome terminal
# (renditions 1 and 9 underlined, not blue; no red border round the title).
# The panes are compared cell by cell, text and look, once the monochrome
# terminal's has come out whole (the editor's last line).
cell_looks() { capture_with_colours | LC_ALL=C awk -v all=1 -f "$QUELT_SGR_CELLS"; }
looks_as() { [ "$(cell_looks)" = "$1" ]; }
quelt_start -s 100x30 -t xterm-mono
to_title || exit 1
title=$(cell_looks)
send x
wait_menu mono && wait_for "Default=<esc>" || exit 1
menu=$(cell_looks)
quelt_start -s 100x30 -- --display=adapter
to_title || exit 1
check_eq "adapter on colour: the margin left of the title plain" "$(pane_style 12 1)" "fg=default bg=default"
check "adapter on colour: the title's cells as on a monochrome terminal" \
  wait_until "the monochrome title" 5 looks_as "$title"
send x
check "adapter on colour: the editor's cells as on a monochrome terminal" \
  wait_until "the monochrome editor" 5 looks_as "$menu"
check_eq "adapter on colour: item 7's X (rendition 1)" "$(grid_style 9 54)" "fg=default bg=default underline"
check_eq "adapter on colour: sample 1" "$(grid_style 22 45)" "fg=default bg=default underline"
check_eq "adapter on colour: sample 9" "$(grid_style 22 47)" "fg=default bg=default bold underline"
