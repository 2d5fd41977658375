# Any key leaves the title, a control key included; on a colour terminal the
# 40-column screen then asks about the monitor until the answer is y, Y, n
# or N.
source "$(dirname "$0")/../support/tmux_lib.sh"

question=$QUELT_QUESTION

for key in x Enter F1 Escape C-a Space; do
  quelt_start
  to_question "$key" && note "$key at the title brings the question"
  check "$key: title gone" not_on_screen "QUELT v2.0"
done

for answer in y N; do
  quelt_start
  to_question || continue
  for key in x Enter F1 Escape 1 C-a; do
    send "$key"
    # Each answer clears the screen and asks again; a key the program did
    # not take as a stroke would leave it hanging on the next wait instead.
    wait_for_grid 12 2 "$question" || fail "no question after $key"
  done
  read -r row column <<<"$(grid_to_pane 12 37)"
  check_eq "cursor after the question" "$(pane_flag cursor_y) $(pane_flag cursor_x)" "$((row - 1)) $((column - 1))"
  send "$answer"
  wait_gone "$question" && note "answer $answer ends the question"
  check "still running after $answer" quelt_running
done
