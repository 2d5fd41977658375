# Helpers for whole runs of the built program in tmux, shared by the terminal
# suite (tests/terminal/) and the fault suite (tests/faults/). Source this file
# from a *_test.sh script (bash); $QUELT is the program (suite_runner.sh sets
# it). Rows and columns are 1-based everywhere. Each part says in its head
# what it gives:
#   checks.sh         check, check_eq, check_contains, fail, note, skip, figure, needs
#   tmux_run.sh       quelt_start and the run's controls: send, resize, signals,
#                     wait_exit, stderr, stty, pane flags, bells, CPU and memory
#   screen_read.sh    the pane's text and looks (sgr_cells.awk), the waits, the
#                     PC screen's grid in the pane
#   pc_colours.sh     the PC's colours, the palette entries drawn for them, RGB
#   editor_keys.sh    reaching the title, the question and the menus; the
#                     editors' fields, cursor and rows
#   file_contents.sh  start-up files as the writer makes them, and comparing them
#   strace_faults.sh  launchers, the strace launcher and its log, error stops

quelt_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for quelt_part in checks tmux_run screen_read pc_colours editor_keys file_contents strace_faults; do
  source "$quelt_support/$quelt_part.sh" || { echo "tmux_lib: cannot read $quelt_part.sh" >&2; exit 1; }
done
unset quelt_part
