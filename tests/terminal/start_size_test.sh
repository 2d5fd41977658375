# The size the program starts at is the window's own, as the terminal
# reports it: the screen centred in windows larger than 80x25, whatever the
# terminfo entry says (lines# and cols#, or none at all: the Linux console,
# PuTTY) and whatever stale LINES and COLUMNS say; a terminal that reports
# no size runs at 80x24, one too large to hold shows the notice. After the
# run the scroll region is the whole window again, so the shell's output
# scrolls all of it.
source "$(dirname "$0")/../support/tmux_lib.sh"

# scroll_region_whole WHAT: tmux's scroll region over all the pane's rows.
scroll_region_whole() {
  local rows
  rows=$(pane_flag pane_height)
  check_eq "$1: scroll region" "$(pane_flag scroll_region_upper)-$(pane_flag scroll_region_lower)" "0-$((rows - 1))"
}

# The shell's output after the run uses every row: 'seq' past the bottom
# scrolls the whole window, so its last number lands on the row above the
# prompt, the last row but one.
output_scrolls_whole_window() {
  local rows
  rows=$(pane_flag pane_height)
  send_text "seq 1 $((rows + 5))"
  send Enter
  wait_for_at "$((rows - 1))" 1 "$((rows + 5))" || return
  check_eq "$1: the prompt on the last row" "$(pane_text "$rows" 1 12)" 'quelt-ended$'
}

# ----- the window's own size, in windows larger than the entry's 80x24

for size in 100x30 120x40 200x60; do
  quelt_start -s "$size"
  to_title || continue
  check_eq "$size: the title centred" "$(grid_text 10 35 10)" "QUELT v2.0"
  to_menu y || continue
  send Escape
  check_eq "$size: Esc: exit status" "$(wait_exit)" 0
  terminal_given_back "$size, Esc"
  scroll_region_whole "$size, Esc"
  output_scrolls_whole_window "$size, Esc"
done

# ----- stale LINES and COLUMNS are not the window's size

quelt_start -s 100x30 -e LINES=50 -e COLUMNS=150
to_title && check_eq "LINES=50 COLUMNS=150 in 100x30: centred in 100x30" "$(grid_text 20 40 17)" "Press any key ..."

# ----- entries without lines# and cols#, at the window's size

for term in linux putty screen.putty-256color cygwin kon hurd; do
  quelt_start -s 100x30 -t "$term"
  if to_title; then
    check_eq "TERM=$term: the title centred in 100x30" "$(grid_text 10 35 10)" "QUELT v2.0"
    signal_quelt TERM
    check_eq "TERM=$term: SIGTERM: exit status" "$(wait_exit)" 143
  else
    note "TERM=$term: $(quelt_stderr)"
  fi
done

# ----- a terminal that reports no size: 80x24, from the entry or not

for term in xterm-256color linux; do
  launcher=$(make_launcher no-size 'stty rows 0 cols 0' 'exec "$REAL" "$@"')
  start_via "$launcher" -t "$term"
  to_title || continue
  check_eq "TERM=$term, no size reported: the title at 80x24" "$(pane_text 10 35 10)" "QUELT v2.0"
  send x
  QUELT_GRID_WIDTH=40
  wait_for_at 12 22 "$QUELT_QUESTION" || continue
  send y
  wait_for_at 16 24 "Enter PF# or <esc>:" || continue
  send Escape
  check_eq "TERM=$term, no size reported: Esc: exit status" "$(wait_exit)" 0
  terminal_given_back "TERM=$term, no size reported"
done

# ----- a window too large to hold from the start: the notice, then the
# screen once the window can be held; Esc while the notice shows gives the
# whole window back

launcher=$(make_launcher too-large 'stty rows 600 cols 1100' 'exec "$REAL" "$@"')
start_via "$launcher"
wait_for "1024x512; this one is 1100x600." && note "started too large: the notice"
tty=$(pane_flag pane_tty)
stty -F "$tty" rows 25 cols 80
to_title && note "the title once the window can be held"
stty -F "$tty" rows 600 cols 1100
wait_for "1024x512; this one is 1100x600."
send Escape
check_eq "Esc while too large: exit status" "$(wait_exit)" 0
terminal_given_back "Esc while too large"
scroll_region_whole "Esc while too large"

# ----- a refusal writes nothing to the terminal before its message

refusal_bytes() {
  local log=$QUELT_TMP/refusal.log
  TERM=$1 script -q -e -c "$QUELT" "$log" </dev/null >/dev/null 2>&1
  # The log's first line and its closing "Script done" line are script's own.
  sed -e '1d' -e '/^Script done/d' "$log" | tr -d '\r\n'
}
if command -v script >/dev/null 2>&1; then
  check_eq "TERM=dumb: the message alone" "$(refusal_bytes dumb)" \
    "quelt: terminal type 'dumb' cannot move the cursor; QUELT needs a full-screen terminal"
  check_eq "TERM=no-such: the message alone" "$(refusal_bytes no-such)" "quelt: unknown terminal type 'no-such'"
else
  skip "refusal bytes: script (util-linux) is not installed"
fi
