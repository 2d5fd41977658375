# The colour editor on a multi-colour monitor, run by hand as a user would:
# its first screen in its colours at their places, an item changed from the
# value the start-up file gave it, the edit default turned over and back, and
# F10 writing the file byte for byte. Then a refused entry: a tone, the same
# field again, and Esc putting back the built-in pair; and a burst of
# refusals, one tone each.
source "$(dirname "$0")/../support/tmux_lib.sh"

panel=$(pc_colour 9)

start_colour_editor() {
  local dir
  dir=$(quelt_new_dir)
  printf '&C 15,15,30\r\n' >"$dir/KORVANE.INI"
  quelt_start -d "$dir"
  to_menu y
}

# ----- the road: F3 15 Enter Enter, F9 twice, F10

start_colour_editor || exit 1

check_eq "header" "$(grid_text 1 1 37)" " PF   Attribute             Fore Back"
check_eq "header in red" "$(grid_style 1 2)" "fg=$(pc_colour 4) bg=$(pc_colour 0)"
check_eq "header's last letter in red" "$(grid_style 1 37)" "fg=$(pc_colour 4) bg=$(pc_colour 0)"
check_eq "panel line 1" "$(grid_text 3 1 27)" "  1 Display utility: screen"
check_eq "panel in light blue" "$(grid_style 3 3)" "fg=$panel bg=$(pc_colour 0)"
check_eq "panel's prompt in light blue" "$(grid_style 16 4)" "fg=$panel bg=$(pc_colour 0)"
check_eq "item 3 from the file: 14 on 1" "$(grid_text 5 1 40)" "  3 Cmd window: frame         14    1  X"
check_eq "item 3's numbers in light blue" "$(grid_style 5 32)" "fg=$panel bg=$(pc_colour 0)"
check_eq "item 3's X in 14 on 1" "$(grid_style 5 40)" "fg=$(pc_colour 14) bg=$(pc_colour 1)"
check_eq "item 4 built in: 7 on 4" "$(grid_text 6 30 11)" "  7    4  X"
check_eq "item 4's X in 7 on 4" "$(grid_style 6 40)" "fg=$(pc_colour 7) bg=$(pc_colour 4)"
check_eq "item 7's X in 0 on 7" "$(grid_style 9 40)" "fg=$(pc_colour 0) bg=$(pc_colour 7)"
check_eq "indicator" "$(grid_cells 11 30 7)" "INSERT "
check_eq "indicator in light blue" "$(grid_style 11 30)" "fg=$panel bg=$(pc_colour 0)"
check_eq "legal values" "$(grid_text 19 13 25)" "Legal values:   0-15  0-7"
check_eq "colour strip" "$(grid_text 22 1 37)" "  1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"
# Each number of the strip in its own colour: where its digits stand.
for case in "1 3" "4 9" "7 15" "8 17" "9 19" "10 21" "12 28" "14 34" "15 37"; do
  read -r colour column <<<"$case"
  check_eq "strip: $colour in its colour" "$(grid_style 22 "$column")" "fg=$(pc_colour "$colour") bg=$(pc_colour 0)"
done
check_eq "foot line" "$(grid_text 24 5 30)" "Black=0  Gray=8  Default=<esc>"
check_eq "foot line in grey" "$(grid_style 24 5)" "fg=$(pc_colour 7) bg=$(pc_colour 0)"

open_field F3 5 31 && note "F3 opens the foreground field"
check_eq "foreground field blank" "$(grid_cells 5 31 3)" "   "
send_text 15
wait_for_grid 5 31 "15" && send Enter
wait_cursor 5 36 && note "Enter moves to the background field"
send Enter
wait_cursor 16 25 && note "the menu again"
check_eq "item 3 now 15 on 1" "$(grid_text 5 30 11)" " 15    1  X"
check_eq "item 3's X in 15 on 1" "$(grid_style 5 40)" "fg=$(pc_colour 15) bg=$(pc_colour 1)"
send F9
wait_for_grid 11 30 "REPLACE" && note "F9 shows REPLACE"
send F9
wait_for_cells 11 30 "INSERT " && note "F9 again shows INSERT"
today=$(date +%m-%d-%Y)
send F10
check_eq "F10: exit status" "$(wait_exit)" 0
check_eq "F10: normal screen" "$(pane_flag alternate_on)" 0
after=$(date +%m-%d-%Y)
file="$QUELT_DIR/KORVANE.INI"
# A run across midnight may carry either date.
dated=$today
[ "$(head -c 48 "$file")" = "KORVANE Start-up file created/revised $after" ] && dated=$after
wanted=$(expected_file "KORVANE Start-up file created/revised $dated" "%C" "&C 15,15,31")
check "the file written byte for byte" cmp "$file" "$wanted"
check_eq "the file's length a multiple of 128" "$(($(stat -c %s "$file") % 128))" 0
check_eq "the file ends in 1Ah" "$(tail -c 1 "$file" | od -An -tx1 | tr -d ' ')" 1a
check_eq "the first line ends in CR LF" "$(head -c 50 "$file" | tail -c 2 | od -An -tx1 | tr -d ' ')" 0d0a
check_eq "only the file left" "$(ls "$QUELT_DIR")" KORVANE.INI

# ----- a refused foreground, then Esc in the field

start_colour_editor || exit 1
check_eq "no tone yet" "$(bell_count)" 0
open_field F1 3 31 || exit 1
send_text 3
wait_for_grid 3 31 "3" && send Enter
wait_cursor 3 36 && send Enter
wait_cursor 16 25
check_eq "item 1 now 3 on 1" "$(grid_text 3 30 11)" "  3    1  X"
check_eq "item 1's X in 3 on 1" "$(grid_style 3 40)" "fg=$(pc_colour 3) bg=$(pc_colour 1)"

open_field F1 3 31 || exit 1
send_text 16
wait_for_grid 3 31 "16" && send Enter
wait_until "the tone" 2 bells_at_least 1 && note "16 as a foreground rings the bell"
# The same field again, blank, at the same place; what is typed goes there.
wait_for_cells 3 31 "   " && wait_cursor 3 31
send_text 5
wait_for_cells 3 31 "5  " && note "typing goes into the foreground field again"
check_eq "one tone only" "$(bell_count)" 1
send Escape
wait_cursor 16 25 && note "Esc ends the field"
check_eq "Esc: item 1 back to its built-in 14 on 1" "$(grid_text 3 30 11)" " 14    1  X"
check_eq "Esc: item 1's X in 14 on 1" "$(grid_style 3 40)" "fg=$(pc_colour 14) bg=$(pc_colour 1)"

# Esc in the background field drops the foreground just typed and puts back
# the built-in pair (14 on 4), not the file's (14 on 1).
open_field F3 5 31 || exit 1
send_text 2
wait_for_grid 5 31 "2" && send Enter
wait_cursor 5 36 && send Escape
wait_cursor 16 25
check_eq "Esc: item 3 back to its built-in 14 on 4" "$(grid_text 5 30 11)" " 14    4  X"
check_eq "Esc: item 3's X in 14 on 4" "$(grid_style 5 40)" "fg=$(pc_colour 14) bg=$(pc_colour 4)"
check_eq "no more tones" "$(bell_count)" 1

# Three refusals in one burst: three tones, each once the one before is
# over, not run together into one.
send F1
wait_cursor 3 31 || exit 1
send_text $'16\r16\r16\r'
wait_until "three more tones" 3 bells_at_least 4 && note "a burst of three refusals rings three times"
wait_for_cells 3 31 "   " && wait_cursor 3 31
send Escape
wait_cursor 16 25
check_eq "tones of the burst" "$(bell_count)" 4
send Escape
check_eq "Esc at the menu: exit status" "$(wait_exit)" 0
check_eq "Esc at the menu: the file as it was" "$(od -An -c "$QUELT_DIR/KORVANE.INI" | tr -s ' ')" \
  "$(printf '&C 15,15,30\r\n' | od -An -c | tr -s ' ')"

# Ctrl-J (a line feed) in a field is a control character like the others:
# ignored, not an Enter; and a Return that sends CR LF is one Enter, the
# next field not taken by the LF.
quelt_start
to_menu y || exit 1
open_field F3 5 31 || exit 1
send_text 1
wait_cursor 5 32 || exit 1
send C-j
send_text 5
wait_for_cells 5 31 "15 " && check "Ctrl-J: the field still open, 15 typed" cursor_at_grid 5 33
check_eq "Ctrl-J: no tone" "$(bell_count)" 0
send_text $'\r\n'
wait_cursor 5 36 && note "CR LF: one Enter, the background field next"
send_text 4
wait_for_cells 5 36 "4 " && send Enter
wait_cursor 16 25 && check_eq "CR LF: item 3 now 15 on 4" "$(grid_text 5 30 11)" " 15    4  X"
send Escape
check_eq "Ctrl-J: Esc at the menu" "$(wait_exit)" 0
