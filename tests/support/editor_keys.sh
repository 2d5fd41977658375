# Reaching the program's screens and working its editors, in PC screen
# coordinates (screen_read.sh). Each "to"/"wait" step waits until its screen
# shows, and fails if it does not.
#   to_title              the title's prompt.
#   to_question [KEY]     KEY (default x) at the title, then the monitor question
#                         at its place; sets QUELT_GRID_WIDTH to 40.
#   to_menu [y|n|mono]    the menu of an editor: the question answered y (the
#                         colour editor, the default) or n, or "mono" for a run
#                         started as a monochrome display adapter (no question).
#   wait_menu y|n|mono    the menu's prompt at its place and the cursor after it;
#                         sets QUELT_GRID_WIDTH to that editor's width.
#   open_field KEY ROW COL  KEY (F1 ... F8) at the menu, until the cursor stands
#                         in the field at grid ROW, COL.
#   cursor_at_grid ROW COL, wait_cursor ROW COL   the cursor at a grid cell.
#   grid_cells ROW COL LEN, cells_are, wait_for_cells   grid text with its
#                         trailing blanks kept ("INSERT " is not "INSERT").
#   editor_rows           "ITEM FORE BACK" for the eight items the colour editor shows.
#   edit_mode             INSERT or REPLACE, as shown.
#   edit_and_write        at the colour editor's menu: F3 "15" Enter Enter, then F10.
# QUELT_TITLE_PROMPT, QUELT_QUESTION and QUELT_MENU_PROMPT are the texts waited for.

QUELT_TITLE_PROMPT="Press any key"
QUELT_QUESTION="Is your monitor multi-color? (y/n)"
QUELT_MENU_PROMPT="Enter PF# or <esc>:"

to_title() { wait_for "$QUELT_TITLE_PROMPT"; }

to_question() {
  to_title || return 1
  send "${1:-x}"
  QUELT_GRID_WIDTH=40
  wait_for_grid 12 2 "$QUELT_QUESTION"
}

# The 40-column editors put the cursor at grid 16,4, the 80-column one 19
# columns further right.
wait_menu() {
  case $1 in
    y | n) QUELT_GRID_WIDTH=40 && wait_for_grid 16 4 "$QUELT_MENU_PROMPT" && wait_cursor 16 25 ;;
    mono) QUELT_GRID_WIDTH=80 && wait_for_grid 16 23 "$QUELT_MENU_PROMPT" && wait_cursor 16 44 ;;
    *) fail "wait_menu: no such editor '$1'" ;;
  esac
}

to_menu() {
  local kind=${1:-y}
  if [ "$kind" = mono ]; then
    to_title || return 1
    send x
  else
    to_question || return 1
    send "$kind"
  fi
  wait_menu "$kind"
}

open_field() {
  send "$1"
  wait_cursor "$2" "$3"
}

cursor_at_grid() {
  local at
  read -r -a at <<<"$(grid_to_pane "$1" "$2")"
  [ "$(pane_flag cursor_y) $(pane_flag cursor_x)" = "$((at[0] - 1)) $((at[1] - 1))" ]
}
wait_cursor() { wait_until "the cursor at $1,$2" 5 cursor_at_grid "$1" "$2"; }

# The capture drops blanks at the end of a row: grid_text padded to LEN.
grid_cells() { printf '%-*s' "$3" "$(grid_text "$1" "$2" "$3")"; }
cells_are() { [ "$(grid_cells "$1" "$2" "${#3}")" = "$3" ]; }
wait_for_cells() { wait_until "'$3' at grid $1,$2" 5 cells_are "$1" "$2" "$3"; }

editor_rows() { capture | awk '$1 ~ /^[1-8]$/ && $NF == "X" { print $1, $(NF - 2), $(NF - 1) }'; }
edit_mode() { capture | awk '$1 == 9 && /edit default/ { print $NF }'; }

edit_and_write() {
  send F3 1 5 Enter Enter
  wait_for "Cmd window: frame         15" || return 1
  send F10
}
