# Reading the pane of the current run (tmux_run.sh), and waiting for it.
#
# Pane coordinates (1-based)
#   capture               the pane's text, one line per row.
#   capture_with_colours  the same with SGR escapes (tmux capture-pane -e).
#   pane_text ROW COL LEN the LEN characters at ROW, COL.
#   pane_style ROW COL    the look of one cell (sgr_cells.awk): "fg=F bg=B" then
#                         any of bold, underline, blink, reverse. F and B are
#                         terminal palette numbers (0-255) or "default"; a cell
#                         past the last character of its row gives "none".
#                         Blanks that the terminal erased rather than wrote
#                         show fg=default.
#   cursor_style          the same for the cell under the cursor, a blank at the
#                         end of its row included.
#   screen_has TEXT, not_on_screen TEXT  predicates, for check and wait_until.
#   wait_for TEXT [SECONDS]            until TEXT is on the screen (default 5 s).
#   wait_gone TEXT [SECONDS]           until TEXT is no longer on the screen.
#   wait_for_at ROW COL TEXT [SECONDS] until TEXT is at ROW, COL.
#   wait_until DESCRIPTION SECONDS COMMAND...  until COMMAND succeeds.
#   The waits poll every 50 ms; on time-out they print the screen and fail.
#
# PC screen coordinates: the 25-row grid is centred in the window, a 24-row
# window shows grid rows 1-24, a 23-row one rows 1-22 as well (then row 23,
# or row 24's line where row 23 is blank: read that on pane row 23).
#   QUELT_GRID_WIDTH      40 or 80: the grid width the next calls assume.
#   grid_to_pane ROW COL  prints "PANEROW PANECOL".
#   grid_text ROW COL LEN, grid_style ROW COL, wait_for_grid ROW COL TEXT [SECONDS]
#   The PC colours and the palette: pc_colours.sh.

QUELT_SGR_CELLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/sgr_cells.awk

capture() { qtmux capture-pane -p -t quelt; }
capture_with_colours() { qtmux capture-pane -p -e -t quelt; }

pane_line() { capture | sed -n "${1}p"; }

pane_text() {
  local line
  line=$(pane_line "$1")
  printf '%s\n' "${line:$(($2 - 1)):$3}"
}

# capture-pane -e carries the rendition from one line to the next, so every
# line up to ROW is read.
pane_style() { capture_with_colours | style_at "$1" "$2"; }
# The look of the cell under the cursor, shown or not, blanks at the end of
# its row kept (-N): where the program draws the cursor itself.
cursor_style() {
  qtmux capture-pane -p -e -N -t quelt | style_at $(($(pane_flag cursor_y) + 1)) $(($(pane_flag cursor_x) + 1))
}
# style_at ROW COL: the look of that cell in the capture on standard input.
style_at() { sed -n "1,${1}p" | LC_ALL=C awk -v row="$1" -v column="$2" -f "$QUELT_SGR_CELLS"; }

screen_has() { capture | grep -qF -- "$1"; }
not_on_screen() { ! screen_has "$1"; }
text_is_at() { [ "$(pane_text "$1" "$2" "${#3}")" = "$3" ]; }

wait_until() {
  local description=$1 limit=$(( $2 * 20 )) tries=0
  shift 2
  until "$@"; do
    tries=$((tries + 1))
    if [ $tries -gt $limit ]; then
      fail "timed out waiting for $description"
      capture | sed 's/^/  | /'
      return 1
    fi
    sleep 0.05
  done
}

wait_for() { wait_until "'$1'" "${2:-5}" screen_has "$1"; }
wait_gone() { wait_until "'$1' to go" "${2:-5}" not_on_screen "$1"; }
wait_for_at() { wait_until "'$3' at $1,$2" "${4:-5}" text_is_at "$1" "$2" "$3"; }

grid_to_pane() {
  local rows columns top left
  rows=$(pane_flag pane_height)
  columns=$(pane_flag pane_width)
  if [ "$rows" -ge 25 ]; then top=$(( (rows - 25) / 2 )); else top=0; fi
  left=$(( (columns - QUELT_GRID_WIDTH) / 2 ))
  echo "$((top + $1)) $((left + $2))"
}

grid_text() {
  local at
  read -r -a at <<<"$(grid_to_pane "$1" "$2")"
  pane_text "${at[0]}" "${at[1]}" "$3"
}

grid_style() {
  local at
  read -r -a at <<<"$(grid_to_pane "$1" "$2")"
  pane_style "${at[0]}" "${at[1]}"
}

wait_for_grid() {
  local at
  read -r -a at <<<"$(grid_to_pane "$1" "$2")"
  wait_for_at "${at[0]}" "${at[1]}" "$3" "${4:-5}"
}
