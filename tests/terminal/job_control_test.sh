# The keys that signal and stop, with the program as a job of an interactive
# shell, as a user runs it: Ctrl-C and Ctrl-\ end the run (130, 131) with the
# terminal given back and nothing written; Ctrl-Z stops it with the terminal
# given back, and fg brings the screen and the modes back, the editor going
# on where it was; a stop from outside (kill -STOP) and fg, after which the
# shell has put its own line modes in, leaves keys decoded, not echoed.
source "$(dirname "$0")/../support/tmux_lib.sh"

PROGRAM=$QUELT
JOB_SHELL=$QUELT_TMP/job-shell

# The pane runs an interactive bash, its prompt on the terminal, and the
# program is its job, started from the prompt. Before each prompt the shell
# keeps the last exit status and the terminal's modes, so after a job ends
# they are the ones the program left.
printf '#!/bin/sh\nexec bash --norc --noprofile -i 2>&1\n' >"$JOB_SHELL"
chmod +x "$JOB_SHELL"
JOB_PROMPT_COMMAND="s=\$?; stty -a > $QUELT_TMP/job.stty; echo \$s > $QUELT_TMP/job.status"

# job_start [quelt_start option...]: the shell in a fresh directory, the
# program started from it, waiting at the title. Sets JOB_PID.
job_start() {
  rm -f "$QUELT_TMP"/job.*
  QUELT=$JOB_SHELL quelt_start "$@" -e 'PS1=job-shell$ ' -e "PROMPT_COMMAND=$JOB_PROMPT_COMMAND"
  wait_for 'job-shell$' || return 1
  send_text "sh -c 'echo \$\$ > $QUELT_TMP/job.pid; exec $PROGRAM'"
  send Enter
  wait_for "Press any key" || return 1
  JOB_PID=$(cat "$QUELT_TMP/job.pid")
  job_goes_on
}
# From here a status is the job's: it ended (or stopped).
job_goes_on() { : >"$QUELT_TMP/job.status"; }
job_ended() { [ -s "$QUELT_TMP/job.status" ] && ! kill -0 "$JOB_PID" 2>/dev/null; }
job_status() {
  wait_until "the program to end" 5 job_ended || return 1
  cat "$QUELT_TMP/job.status"
}
process_state() { awk '{ print $3 }' "/proc/$JOB_PID/stat" 2>/dev/null; }
stopped() { [ "$(process_state)" = T ]; }
not_stopped() { [ "$(process_state)" != T ]; }
running_again() { [ "$(process_state)" != T ] && [ "$(pane_flag alternate_on)" = 1 ]; }
# The modes of the program's terminal now, read from outside.
modes_now() { echo " $(stty -a -F "$(pane_flag pane_tty)" | tr '\n' ' ') "; }

to_menu() {
  send x
  QUELT_GRID_WIDTH=40
  wait_for_grid 12 2 "Is your monitor multi-color? (y/n)" || return 1
  send y
  wait_for_grid 16 4 "Enter PF# or <esc>:" && wait_cursor 16 25
}

# program_modes WHAT: keys one by one, no echo, the signal keys on.
program_modes() {
  local modes
  modes=$(modes_now)
  check_contains "$1: no line mode" "$modes" " -icanon "
  check_contains "$1: no echo" "$modes" " -echo "
  check_contains "$1: signal keys" "$modes" " isig "
}

# given_back WHAT: the normal screen, cursor and keypad as they were, and
# the line modes, after the program ended.
given_back() {
  check_eq "$1: normal screen" "$(pane_flag alternate_on)" 0
  check_eq "$1: cursor shown" "$(pane_flag cursor_flag)" 1
  check_eq "$1: keypad local" "$(pane_flag keypad_flag)$(pane_flag keypad_cursor_flag)" 00
  local modes
  modes=" $(tr '\n' ' ' 2>/dev/null <"$QUELT_TMP/job.stty") "
  check_contains "$1: echo" "$modes" " echo "
  check_contains "$1: icanon" "$modes" " icanon "
}

# shell_screen_kept WHAT: after a stop and fg, the end gives back the shell's
# screen as the shell left it: the "Stopped" line and the fg line kept, the
# prompt on the line right after the command line fg printed (which ends
# with a quote), the cursor there, and the scroll
# region over the whole window.
row_of() { capture | grep -nF -- "$1" | tail -n 1 | cut -d: -f1; }
# Conditions for wait_until, read afresh at every try.
prompt_after_fg() { [ "$(row_of 'job-shell$')" -gt "$(row_of 'job-shell$ fg')" ]; }
shell_screen_kept() {
  wait_until "$1: the shell's prompt" 5 prompt_after_fg || return
  check "$1: the Stopped line kept" screen_has "Stopped"
  local prompt_row before
  prompt_row=$(row_of 'job-shell$')
  before=$(pane_line $((prompt_row - 1)))
  check_eq "$1: the line before the prompt ends fg's command line" "${before: -1}" "'"
  check_eq "$1: the cursor at the prompt" "$(pane_flag cursor_y)" "$((prompt_row - 1))"
  check_eq "$1: scroll region" "$(pane_flag scroll_region_upper)-$(pane_flag scroll_region_lower)" \
    "0-$(($(pane_flag pane_height) - 1))"
}

# ----- Ctrl-C at the menu, Ctrl-\ at the question

for case in "C-c menu 130" 'C-\ question 131'; do
  read -r key place wanted <<<"$case"
  job_start || continue
  if [ "$place" = menu ]; then
    to_menu || continue
  else
    send x
    QUELT_GRID_WIDTH=40
    wait_for_grid 12 2 "Is your monitor multi-color? (y/n)" || continue
  fi
  send "$key"
  check_eq "$key at the $place: exit status" "$(job_status)" "$wanted"
  given_back "$key at the $place"
  check_eq "$key at the $place: nothing written" "$(ls -A "$QUELT_DIR")" ""
done

# ----- Ctrl-Z at the menu, then fg

if job_start && to_menu; then
  program_modes "before Ctrl-Z"
  send C-z
  wait_until "the program to stop" 5 stopped && wait_for "Stopped"
  check_eq "Ctrl-Z: normal screen" "$(pane_flag alternate_on)" 0
  check_eq "Ctrl-Z: cursor shown" "$(pane_flag cursor_flag)" 1
  check_eq "Ctrl-Z: keypad local" "$(pane_flag keypad_flag)$(pane_flag keypad_cursor_flag)" 00
  job_goes_on
  send_text fg
  send Enter
  wait_until "the program back on its screen" 5 running_again
  wait_for_grid 16 4 "Enter PF# or <esc>:" && wait_cursor 16 25 && note "fg: the menu drawn again"
  check_eq "fg: item rows drawn again" "$(grid_text 3 1 27)" "  1 Display utility: screen"
  check_eq "fg: keypad mode again" "$(pane_flag keypad_flag)" 1
  program_modes "after fg"
  send F3
  wait_cursor 5 31 && send_text 15
  wait_for_grid 5 31 "15" && send Enter
  wait_cursor 5 36 && send Enter
  wait_cursor 16 25
  check_eq "fg: an edit after it works" "$(grid_text 5 30 11)" " 15    4  X"
  send Escape
  check_eq "fg, then Esc: exit status" "$(job_status)" 0
  given_back "fg, then Esc"
  shell_screen_kept "fg, then Esc"
fi

# ----- kill -STOP from outside, then fg: the shell's line modes were in
# force meanwhile

if job_start && to_menu; then
  kill -STOP "$JOB_PID"
  wait_until "the program to stop" 5 stopped && wait_for "Stopped"
  job_goes_on
  send_text fg
  send Enter
  wait_until "the program to go on" 5 running_again
  wait_gone "Stopped" && note "kill -STOP, fg: the shell's lines wiped by a full redraw"
  program_modes "kill -STOP, fg"
  send F9
  wait_for_grid 11 30 "REPLACE" && note "kill -STOP, fg: F9 toggles the edit mode"
  check "kill -STOP, fg: F9 not echoed" not_on_screen "[20~"
  send Escape
  check_eq "kill -STOP, fg, then Esc: exit status" "$(job_status)" 0
  given_back "kill -STOP, fg, then Esc"
fi

# ----- Ctrl-Z where the terminal keeps one screen: given back as an ending
# gives it, the cursor at the start of the last line, where the shell's
# "Stopped" then comes

if job_start -s 80x30 -o alternate-screen=off && to_menu; then
  send C-z
  wait_until "the program to stop" 5 stopped && wait_for "Stopped"
  # The message takes two lines of 80 columns, the prompt the third.
  check_eq "one screen, Ctrl-Z: Stopped from the last line on" "$(row_of Stopped)" 28
  wait_for_at 30 1 'job-shell$'
  job_goes_on
  send_text fg
  send Enter
  wait_until "the program back on its screen" 5 not_stopped
  wait_for_grid 16 4 "Enter PF# or <esc>:" && note "one screen, fg: the menu drawn again"
  send Escape
  check_eq "one screen, fg, then Esc: exit status" "$(job_status)" 0
fi
