# The monochrome editor, run by hand: on a monochrome display adapter
# (TERM=xterm-mono) its 80-column screen shifted right by 19 columns, the
# samples in their renditions, an item changed and the file written; then on
# a colour terminal answered "n" (a single-colour monitor) at 40 columns,
# where 1 is refused with a tone and the same field is entered again.
source "$(dirname "$0")/../support/tmux_lib.sh"

header=" PF   Attribute             Parameter"

# check_written DESCRIPTION LINE...: KORVANE.INI holds today's header (or,
# across midnight, the date before F10 in $today) and then the lines.
check_written() {
  local description=$1 file="$QUELT_DIR/KORVANE.INI" dated
  shift
  dated=$(date +%m-%d-%Y)
  [ "$(head -c 48 "$file")" = "KORVANE Start-up file created/revised $today" ] && dated=$today
  check "$description: the file byte for byte" cmp "$file" \
    "$(expected_file "KORVANE Start-up file created/revised $dated" "$@")"
  check_eq "$description: nothing else left" "$(ls "$QUELT_DIR")" KORVANE.INI
}

# ----- monochrome display adapter: 80 columns, offset 19

quelt_start -t xterm-mono
to_menu mono || exit 1
check "adapter: no question" not_on_screen "multi-color"
check_eq "adapter: header at column 20" "$(grid_text 1 20 37)" "$header"
check_eq "adapter: nothing left of the header" "$(grid_text 1 1 19 | tr -d ' ')" ""
check_eq "adapter: header plain" "$(grid_style 1 21)" "fg=default bg=default"
check_eq "adapter: panel line 7" "$(grid_text 9 20 23)" "  7 Col headings stripe"
# Each item's value at 49..51 and its X at 54 in that value's rendition.
for case in "1 7 plain" "2 112 reverse" "3 15 bold" "4 7 plain" "5 112 reverse" "6 112 reverse" \
  "7 1 underline" "8 112 reverse"; do
  read -r item value look <<<"$case"
  row=$((item + 2))
  [ "$look" = plain ] && look="" || look=" $look"
  check_eq "adapter: item $item's value" "$(grid_text "$row" 49 6)" "$(printf '%3s  X' "$value")"
  check_eq "adapter: item $item's X" "$(grid_style "$row" 54)" "fg=default bg=default$look"
done
check_eq "adapter: values plain" "$(grid_style 4 49)" "fg=default bg=default"
check_eq "adapter: indicator" "$(grid_cells 11 49 7)" "INSERT "
check_eq "adapter: parameters" "$(grid_text 21 22 11)" "Parameters:"
check_eq "adapter: samples" "$(grid_text 22 32 16)" "7 15 112 120 1 9"
for case in "32|7|" "34|15| bold" "37|112| reverse" "40|the blank after 112|" "41|120| bold reverse" \
  "45|1| underline" "47|9| bold underline"; do
  IFS='|' read -r column sample look <<<"$case"
  check_eq "adapter: sample $sample" "$(grid_style 22 "$column")" "fg=default bg=default$look"
done
check_eq "adapter: default line" "$(grid_text 23 32 13)" "Default=<esc>"

open_field F7 9 49 || exit 1
check_eq "adapter: F7's field blank" "$(grid_cells 9 49 4)" "    "
send_text 9
wait_for_grid 9 49 "9" && send Enter
wait_cursor 16 44 && note "adapter: the menu again"
check_eq "adapter: item 7 now 9" "$(grid_text 9 49 6)" "  9  X"
check_eq "adapter: item 7's X bold underline" "$(grid_style 9 54)" "fg=default bg=default bold underline"
check_eq "adapter: no tone" "$(bell_count)" 0
today=$(date +%m-%d-%Y)
send F10
check_eq "adapter F10: exit status" "$(wait_exit)" 0
check_written "adapter F10" "&G 9,7,112"

# ----- single-colour monitor: a colour terminal answered n, 40 columns

quelt_start
to_menu n || exit 1
check_eq "single colour: header at column 1" "$(grid_text 1 1 37)" "$header"
check_eq "single colour: item 1" "$(grid_text 3 1 35)" "  1 Display utility: screen    7  X"
check_eq "single colour: item 7 is 7 here" "$(grid_text 9 30 6)" "  7  X"
check_eq "single colour: samples without 1 and 9" "$(grid_cells 22 13 18)" "7 15 112 120      "
check_eq "single colour: 112 as 0 on 7" "$(grid_style 4 35)" "fg=$(pc_colour 0) bg=$(pc_colour 7)"
check_eq "single colour: indicator" "$(grid_cells 11 30 7)" "INSERT "

open_field F1 3 30 || exit 1
send_text 1
wait_for_grid 3 30 "1" && send Enter
wait_until "the tone" 2 bells_at_least 1 && note "single colour: 1 rings the bell"
wait_for_cells 3 30 "    " && wait_cursor 3 30 && note "single colour: the field again"
send_text 15
wait_for_grid 3 30 "15" && send Enter
wait_cursor 16 25 && note "single colour: 15 taken"
check_eq "single colour: item 1 now 15" "$(grid_text 3 30 6)" " 15  X"
check_eq "single colour: item 1's X bright white" "$(grid_style 3 35)" "fg=$(pc_colour 15) bg=$(pc_colour 0)"
check_eq "single colour: one tone" "$(bell_count)" 1
today=$(date +%m-%d-%Y)
send F10
check_eq "single colour F10: exit status" "$(wait_exit)" 0
check_written "single colour F10" "&A 7,15,30"
