# Running the built program in tmux: every run gets a detached session on a
# private tmux server, killed when the script ends.
#   quelt_start [-s COLSxROWS] [-t TERM] [-e NAME=VALUE]... [-u NAME]... [-o OPTION=VALUE]... [-d DIR] [-- ARG...]
#       Starts $QUELT in a window of the given size (default 80x25) with the
#       given TERM (default xterm-256color), LC_ALL=C.UTF-8, and NO_COLOR,
#       LINES, COLUMNS unset unless -e sets them; -u unsets more variables;
#       -o sets a tmux window option before the window opens
#       (alternate-screen=off: a terminal that keeps one screen).
#       The working directory is DIR, else a fresh empty directory. Sets
#       QUELT_DIR (the working directory) and QUELT_PID (the program's pid),
#       and QUELT_GRID_WIDTH to 80, the title's width.
#       A new quelt_start ends the previous run first (its server named by
#       QUELT_SOCKET; a script that keeps several runs clears QUELT_SOCKET
#       first). QUELT_SOCKETS lists every server started, QUELT_RUNS counts
#       them, QUELT_META is the run's own folder.
#   quelt_new_dir         prints a fresh empty directory, to fill before quelt_start -d.
#   send KEY...           tmux key names: F1, Escape, Enter, Up, BSpace, C-c, M-1, x ...
#   send_text TEXT        types TEXT literally.
#   signal_quelt SIG      sends SIG (TERM, HUP, INT, ...) to the program.
#   resize COLS ROWS      resizes the window and waits until the pane has that size.
#   wait_exit [SECONDS]   waits for the program to end (default 5 s) and prints its
#                         exit status (128+n for a signal); fails on time-out.
#   quelt_stderr          what the program wrote to stderr (also shown in the pane).
#   stty_after            `stty -a` of the pane's terminal, taken as soon as the
#                         program ended. After that the pane runs `sh -i` with the
#                         prompt "quelt-ended$ ".
#   stty_mode NAME        NAME (echo, icanon ...) or -NAME, as stty_after shows it.
#   pane_flag NAME        a tmux pane format value: alternate_on, cursor_flag,
#                         keypad_flag, keypad_cursor_flag, cursor_x, cursor_y ...
#   cpu_ticks             user+system clock ticks the program has used.
#   quelt_running         succeeds while the program has not ended.
#   bell_count            how many times the program has rung the bell (Tone), as
#                         counted by a tmux hook a moment later: wait for a count
#                         with  wait_until "the tone" 2 bells_at_least N
#   quelt_wakeups         how often the program has been switched in (context
#                         switches): a program blocked in poll gains none.
#   peak_memory_kb        VmHWM of the running program.
#   terminal_given_back DESCRIPTION   checks, once the run has ended, that the
#                         terminal is as the program found it: normal screen,
#                         cursor shown, keypad local, echo, icanon and isig.
# QUELT_TMP is the script's scratch folder, removed at the end.

export LC_ALL=C.UTF-8

QUELT_TMP=$(mktemp -d "${TMPDIR:-/tmp}/quelt-terminal.XXXXXX")
QUELT_SOCKET=""
QUELT_SOCKETS=()
QUELT_RUNS=0
QUELT_GRID_WIDTH=80
QUELT_DIR=""
QUELT_PID=""
QUELT_META=""
QUELT_REAL=$QUELT
# Process groups a script started in the background (setsid helpers), ended
# at the end even when the script is stopped half-way.
QUELT_GROUPS=()

quelt_cleanup() {
  local status=$?
  local socket group
  for group in "${QUELT_GROUPS[@]}"; do kill -- "-$group" 2>/dev/null; done
  for socket in "${QUELT_SOCKETS[@]}"; do
    SHELL=/bin/sh tmux -L "$socket" -f /dev/null kill-server >/dev/null 2>&1
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"  # tmux leaves it behind
  done
  rm -rf "$QUELT_TMP"
  [ "$QUELT_FAILURES" -gt 0 ] && status=1
  exit "$status"
}
trap quelt_cleanup EXIT
trap "exit 143" TERM
trap "exit 130" INT

# tmux runs a window's command through $SHELL, else the user's login shell,
# which may be nologin: /bin/sh it is, whoever runs the tests.
qtmux() { SHELL=/bin/sh tmux -u -L "$QUELT_SOCKET" -f /dev/null "$@"; }

quelt_new_dir() { mktemp -d "$QUELT_TMP/cwd.XXXXXX"; }

quelt_start() {
  local size=80x25 term=xterm-256color dir="" option
  local -a settings=(LC_ALL=C.UTF-8) unsets=(-u NO_COLOR -u LINES -u COLUMNS) tmux_options=()
  OPTIND=1
  while getopts "s:t:e:u:o:d:" option; do
    case $option in
      s) size=$OPTARG ;;
      t) term=$OPTARG ;;
      e) settings+=("$OPTARG") ;;
      u) unsets+=(-u "$OPTARG") ;;
      o) tmux_options+=(set-option -g -w "${OPTARG%%=*}" "${OPTARG#*=}" \;) ;;
      d) dir=$OPTARG ;;
      *) fail "quelt_start: bad option"; return 1 ;;
    esac
  done
  shift $((OPTIND - 1))
  [ "${1:-}" = "--" ] && shift
  [ -n "$QUELT_SOCKET" ] && qtmux kill-server >/dev/null 2>&1

  QUELT_RUNS=$((QUELT_RUNS + 1))
  QUELT_SOCKET="quelt-$$-$QUELT_RUNS"
  QUELT_SOCKETS+=("$QUELT_SOCKET")
  QUELT_META="$QUELT_TMP/run$QUELT_RUNS"
  mkdir -p "$QUELT_META"
  QUELT_DIR=${dir:-$(quelt_new_dir)}
  QUELT_PID=""
  QUELT_GRID_WIDTH=80

  # The pane runs a script: the program (its pid written by the shell that
  # becomes it), then the terminal's modes and the exit status for the test,
  # then an interactive shell, as a user would find the terminal.
  local script="$QUELT_META/pane.sh" word
  {
    printf 'cd %q || exit 1\n' "$QUELT_DIR"
    printf 'ulimit -c 0\n'  # a crash test leaves no core file
    printf "sh -c 'echo \$\$ > \"\$0/pid\"; exec \"\$@\"' %q env" "$QUELT_META"
    for word in "${unsets[@]}" "${settings[@]}" "TERM=$term" "$QUELT" "$@"; do printf ' %q' "$word"; done
    printf ' 2>%q\n' "$QUELT_META/stderr"
    printf 'status=$?\n'
    printf 'stty -a > %q 2>&1\n' "$QUELT_META/stty"
    printf 'echo "$status" > %q && mv %q %q\n' "$QUELT_META/status.new" "$QUELT_META/status.new" "$QUELT_META/status"
    printf 'cat %q >&2\n' "$QUELT_META/stderr"
    printf 'echo "exit=$status"\n'
    printf "PS1='quelt-ended\$ ' exec sh -i\n"
  } >"$script"

  : >"$QUELT_META/bells"
  # The hook is set in the same command, before the server reads the pane.
  qtmux start-server \; "${tmux_options[@]}" \
    new-session -d -s quelt -x "${size%x*}" -y "${size#*x}" "bash $(printf %q "$script")" \; \
    set-hook -g alert-bell "run-shell \"echo >> $(printf %q "$QUELT_META/bells")\"" || {
    fail "tmux could not start a session"
    return 1
  }
  wait_until "the program to start" 5 test -s "$QUELT_META/pid" || return 1
  QUELT_PID=$(cat "$QUELT_META/pid")
}

send() { qtmux send-keys -t quelt "$@"; }
send_text() { qtmux send-keys -t quelt -l -- "$1"; }
signal_quelt() { kill -s "$1" "$QUELT_PID"; }
quelt_running() { [ ! -f "$QUELT_META/status" ] && kill -0 "$QUELT_PID" 2>/dev/null; }
pane_flag() { qtmux display-message -p -t quelt "#{$1}"; }
bell_count() { wc -l <"$QUELT_META/bells"; }
bells_at_least() { [ "$(bell_count)" -ge "$1" ]; }
quelt_stderr() { cat "$QUELT_META/stderr" 2>/dev/null; }
stty_after() { cat "$QUELT_META/stty" 2>/dev/null; }
stty_mode() { stty_after | tr ' ' '\n' | grep -xE -m 1 -- "-?$1"; }

cpu_ticks() {
  local fields
  read -r -a fields <"/proc/$QUELT_PID/stat" || return 1
  # Fields 14 and 15 (utime, stime), counted after the command name's ")".
  local rest=${fields[*]}
  rest=${rest##*) }
  read -r -a fields <<<"$rest"
  echo $((fields[11] + fields[12]))
}

quelt_wakeups() {
  awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n }' "/proc/$QUELT_PID/status"
}
peak_memory_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$QUELT_PID/status"; }

pane_size_is() { [ "$(pane_flag pane_width)x$(pane_flag pane_height)" = "$1x$2" ]; }
resize() {
  qtmux resize-window -t quelt -x "$1" -y "$2"
  wait_until "the window to become $1x$2" 5 pane_size_is "$1" "$2"
}

wait_exit() {
  wait_until "the program to end (${1:-5} s)" "${1:-5}" test -f "$QUELT_META/status" || return 1
  cat "$QUELT_META/status"
}

# The pane's shell prompt shows once the program has ended and the pane has
# recorded the terminal's modes.
terminal_given_back() {
  local description=$1 mode
  wait_for 'quelt-ended$' || return 1
  check_eq "$description: normal screen" "$(pane_flag alternate_on)" 0
  check_eq "$description: cursor shown" "$(pane_flag cursor_flag)" 1
  check_eq "$description: keypad local" "$(pane_flag keypad_flag)$(pane_flag keypad_cursor_flag)" 00
  for mode in echo icanon isig; do
    check_eq "$description: $mode" "$(stty_mode "$mode")" "$mode"
  done
}
