# The title screen in windows of 25, 24 and more rows: each line at its
# place after centring, white on black, the prompt in grey, the red border
# around a screen smaller than the window, the cursor after the prompt
# (drawn as an underline in the prompt's colour), and
# no processor time while the program waits; bright colours on 8-colour
# terminals; Ctrl-L drawing it all again.
source "$(dirname "$0")/../support/tmux_lib.sh"

white=$(pc_colour 15)
grey=$(pc_colour 7)
red=$(pc_colour 4)

for size in 80x25 80x24 90x27; do
  note "window $size"
  quelt_start -s "$size"
  to_title || continue
  check_eq "$size title" "$(grid_text 10 35 10)" "QUELT v2.0"
  check_eq "$size notice" "$(grid_text 12 27 25)" "(C) 2026 QUELT developers"
  check_eq "$size line 14" "$(grid_text 14 18 44)" "This program creates or revises KORVANE.INI,"
  check_eq "$size line 15" "$(grid_text 15 25 30)" "the start-up file for KORVANE."
  check_eq "$size prompt" "$(grid_text 20 40 17)" "Press any key ..."
  check_eq "$size title colours" "$(grid_style 10 35)" "fg=$white bg=$(pc_colour 0)"
  check_eq "$size line 15 colours" "$(grid_style 15 54)" "fg=$white bg=$(pc_colour 0)"
  check_eq "$size prompt colours" "$(grid_style 20 40)" "fg=$grey bg=$(pc_colour 0)"
  read -r row column <<<"$(grid_to_pane 20 59)"
  check_eq "$size cursor after the prompt" "$(pane_flag cursor_y) $(pane_flag cursor_x)" "$((row - 1)) $((column - 1))"
  # The cursor as the PC shows it, an underline in the prompt's colour,
  # drawn into the cell: the terminal's own cursor, in the terminal's
  # colour, could be black on the black screen.
  check_eq "$size cursor drawn" "$(cursor_style)" "fg=$grey bg=$(pc_colour 0) underline"
  check_eq "$size terminal's cursor hidden" "$(pane_flag cursor_flag)" 0
done

# In 90x27 the grid starts at pane row 2, column 6: the cells left of it
# show the border colour.
check_eq "border left of the screen" "$(pane_style 11 5 | cut -d' ' -f2)" "bg=$red"
check_eq "screen starts after the border" "$(pane_style 11 6 | cut -d' ' -f2)" "bg=$(pc_colour 0)"

ticks=$(cpu_ticks)
wakeups=$(quelt_wakeups)
sleep 1  # a measurement, not a wait for the program
check "no processor time while waiting for a key" test $(($(cpu_ticks) - ticks)) -le 1
check "no wake-ups while waiting for a key ($wakeups, then $(quelt_wakeups))" test $(($(quelt_wakeups) - wakeups)) -le 3

# Where the title lands in the pane, worked out by hand: centred in 25 or
# more rows, from the top in 24.
for case in "80x25 10 35" "80x24 10 35" "90x27 11 40" "100x40 17 45" "81x24 10 35"; do
  read -r size row column <<<"$case"
  quelt_start -s "$size"
  to_title || continue
  check_eq "$size: title at pane $row,$column" "$(pane_text "$row" "$column" 10)" "QUELT v2.0"
done

# With 8 colours a bright foreground is bold on the dark colour.
for term in xterm screen; do
  quelt_start -t "$term"
  to_title || continue
  check_eq "$term: white is bold grey" "$(grid_style 10 35)" "fg=7 bg=0 bold"
  check_eq "$term: grey is plain" "$(grid_style 20 40)" "fg=7 bg=0"
done

# Ctrl-L draws the whole screen again, over what else was written to the
# terminal, and is no key of its own: the title stays.
quelt_start
if wait_for "Press any key"; then
  printf 'STRAY OUTPUT' >"$(pane_flag pane_tty)"
  wait_for "STRAY OUTPUT"
  send C-l
  wait_gone "STRAY OUTPUT" && note "Ctrl-L wipes what the program did not draw"
  check_eq "Ctrl-L: the title still there" "$(grid_text 10 35 10)" "QUELT v2.0"
  wait_cursor 20 59 && note "Ctrl-L: the cursor after the prompt again"
  check "Ctrl-L: not taken as the key that leaves the title" not_on_screen "multi-color"
fi
