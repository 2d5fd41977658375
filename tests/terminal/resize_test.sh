# A window too small for the screen shows a notice instead; the program goes
# on, and the screen comes back as soon as the window is large enough.
source "$(dirname "$0")/../support/tmux_lib.sh"

quelt_start -s 60x20
wait_for "QUELT needs a window of at least 80x24; this one is 60x20."
check "no title in the small window" not_on_screen "QUELT v2.0"
resize 80 24
wait_for_grid 10 35 "QUELT v2.0" && note "80x24 shows the title"
check_eq "prompt at its place" "$(grid_text 20 40 17)" "Press any key ..."

# The 40-column question needs only 40 columns; keys typed while the notice
# shows still count.
to_question
resize 30 22
wait_for "40x24;" && check "notice names the size" screen_has "30x22."
send Enter
resize 40 25
wait_for_grid 12 2 "$QUELT_QUESTION" && note "the question again after Enter and the resize"
resize 100 30
wait_for_grid 12 2 "$QUELT_QUESTION" && note "centred in 100x30"
check "nothing left of the screen" test -z "$(pane_text 15 1 30 | tr -d ' ')"
