# The cursor is drawn as the PC shows it, an underline in the colour of the
# cell under it, with the terminal's own cursor hidden: a terminal's cursor
# has the terminal's colour, which may be that of the screen under it
# (urxvt's default black on the screens' black). The mark follows the
# cursor as a field fills and empties, and no cell keeps it once the cursor
# has left; the terminal gets its own cursor back at the end, and where it
# cannot underline (cons25), or not in colour (linux, putty), its own cursor
# shows throughout.
source "$(dirname "$0")/../support/tmux_lib.sh"

# underlined_cells: how many cells of the pane are underlined, blanks at the
# ends of rows included. The capture carries the attributes from one line
# to the next; bytes 0x80-0xbf continue a UTF-8 character.
underlined_cells() {
  qtmux capture-pane -p -e -N -t quelt | LC_ALL=C awk '
    BEGIN { for (i = 128; i < 192; i++) continuation[sprintf("%c", i)] = 1 }
    {
      n = length($0); i = 1
      while (i <= n) {
        ch = substr($0, i, 1)
        if (ch == "\033" && substr($0, i + 1, 1) == "[") {
          j = i + 2
          while (j <= n && substr($0, j, 1) ~ /[0-9;:]/) j++
          if (substr($0, j, 1) == "m") {
            k = split(substr($0, i + 2, j - i - 2), p, ";")
            if (k == 0) on = 0
            for (m = 1; m <= k; m++) {
              if (p[m] == "" || p[m] + 0 == 0 || p[m] + 0 == 24) on = 0
              else if (p[m] + 0 == 4) on = 1
              else if (p[m] + 0 == 38 || p[m] + 0 == 48) m += (p[m + 1] == 5 ? 2 : 4)
            }
          }
          i = j + 1
          continue
        }
        if (on && !(ch in continuation)) count++
        i++
      }
    }
    END { print count + 0 }'
}

blue=$(pc_colour 9)
quelt_start
to_menu y || exit 1
check_eq "menu: the mark at the prompt" "$(cursor_style)" "fg=$(pc_colour 7) bg=$(pc_colour 0) underline"
check_eq "menu: the terminal's cursor hidden" "$(pane_flag cursor_flag)" 0
open_field F1 3 31 || exit 1
check_eq "field: the mark on its first cell" "$(cursor_style)" "fg=$blue bg=$(pc_colour 0) underline"
send_text 1
wait_cursor 3 32 && check_eq "field, 1 typed: the mark on the next cell" "$(cursor_style)" "fg=$blue bg=$(pc_colour 0) underline"
check_eq "field, 1 typed: the 1 not underlined" "$(grid_style 3 31)" "fg=$blue bg=$(pc_colour 0)"
send BSpace
wait_cursor 3 31 && check_eq "field, Backspace: the mark back on the first cell" "$(cursor_style)" \
  "fg=$blue bg=$(pc_colour 0) underline"
send Escape
wait_menu y || exit 1
# The menu's own cells only: the mark is the one underlined cell.
check_eq "menu again: one cell underlined, the cursor's" "$(underlined_cells)" 1
check_eq "menu again: the item row's cells plain" "$(grid_style 3 31)" "fg=$blue bg=$(pc_colour 0)"
send Escape
check_eq "Esc: exit status" "$(wait_exit)" 0
terminal_given_back "Esc"

quelt_start -t cons25
to_title || exit 1
check_eq "cons25 (no underline): the terminal's cursor shown" "$(pane_flag cursor_flag)" 1
check_eq "cons25: no cell underlined" "$(underlined_cells)" 0

# Where the entry says underline cannot go with colour (ncv), as on the
# Linux console and in PuTTY, curses leaves the mark's underline out: the
# terminal's own cursor shows at the cursor's place instead, at every wait.
for term in linux putty putty-256color; do
  quelt_start -t "$term"
  to_title || continue
  check "$term title: the terminal's cursor after the prompt" cursor_at_grid 20 59
  check_eq "$term title: the terminal's cursor shown" "$(pane_flag cursor_flag)" 1
  to_question
  check "$term question: the terminal's cursor after it" cursor_at_grid 12 37
  check_eq "$term question: the terminal's cursor shown" "$(pane_flag cursor_flag)" 1
  send y
  wait_menu y || continue
  check_eq "$term menu: the terminal's cursor shown" "$(pane_flag cursor_flag)" 1
  open_field F1 3 31 || continue
  check_eq "$term field: the terminal's cursor shown" "$(pane_flag cursor_flag)" 1
  send_text 1
  wait_cursor 3 32 && check_eq "$term field, 1 typed: the terminal's cursor shown" "$(pane_flag cursor_flag)" 1
  check_eq "$term field: no cell underlined" "$(underlined_cells)" 0
  send Escape
  wait_menu y && send Escape
  check_eq "$term: Esc, exit status" "$(wait_exit)" 0
  terminal_given_back "$term"
done

# A monochrome terminal whose entry has the same ncv draws the mark: no
# colour is used, so the underline shows.
quelt_start -t linux -e NO_COLOR=1
to_title || exit 1
check_eq "linux, NO_COLOR: the mark at the prompt" "$(cursor_style)" "fg=default bg=default underline"
check_eq "linux, NO_COLOR: the terminal's cursor hidden" "$(pane_flag cursor_flag)" 0
