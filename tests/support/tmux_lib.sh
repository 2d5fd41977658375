# Helpers for whole runs of the built program in tmux, shared by the terminal
# suite (tests/terminal/) and the fault suite (tests/faults/). Source this file
# from a *_test.sh script (bash); $QUELT is the program (suite_runner.sh sets
# it). Every run gets a detached session on a private tmux server, killed when
# the script ends. Rows and columns are 1-based everywhere.
#
# Running the program
#   quelt_start [-s COLSxROWS] [-t TERM] [-e NAME=VALUE]... [-u NAME]... [-o OPTION=VALUE]... [-d DIR] [-- ARG...]
#       Starts $QUELT in a window of the given size (default 80x25) with the
#       given TERM (default xterm-256color), LC_ALL=C.UTF-8, and NO_COLOR,
#       LINES, COLUMNS unset unless -e sets them; -u unsets more variables;
#       -o sets a tmux window option before the window opens
#       (alternate-screen=off: a terminal that keeps one screen).
#       The working directory is DIR, else a fresh empty directory. Sets
#       QUELT_DIR (the working directory) and QUELT_PID (the program's pid),
#       and QUELT_GRID_WIDTH to 80, the title's width.
#       A new quelt_start ends the previous run first.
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
#
# Reaching a screen (each waits until the screen shows, and fails if it does not)
#   to_title              the title's prompt.
#   to_question [KEY]     KEY (default x) at the title, then the monitor question
#                         at its place; sets QUELT_GRID_WIDTH to 40.
#   to_menu [y|n|mono]    the menu of an editor: the question answered y (the
#                         colour editor, the default) or n, or "mono" for a run
#                         started as a monochrome display adapter (no question).
#   wait_menu y|n|mono    the menu's prompt at its place and the cursor after it;
#                         sets QUELT_GRID_WIDTH to that editor's width.
#   open_field KEY ROW COL  KEY (F1 ... F8) at the menu, until the cursor stands
#                         in the field at grid ROW, COL.
#   terminal_given_back DESCRIPTION   checks, once the run has ended, that the
#                         terminal is as the program found it: normal screen,
#                         cursor shown, keypad local, echo, icanon and isig.
#
# Reading the screen (pane coordinates)
#   capture               the pane's text, one line per row.
#   capture_with_colours  the same with SGR escapes (tmux capture-pane -e).
#   pane_text ROW COL LEN the LEN characters at ROW, COL.
#   pane_style ROW COL    the look of one cell: "fg=F bg=B" then any of bold,
#                         underline, blink, reverse. F and B are terminal palette
#                         numbers (0-255) or "default"; a cell past the last
#                         character of its row gives "none". Blanks that the
#                         terminal erased rather than wrote show fg=default.
#   cursor_style          the same for the cell under the cursor, a blank at the
#                         end of its row included.
#   screen_has TEXT, not_on_screen TEXT  predicates, for check and wait_until.
#   wait_for TEXT [SECONDS]            until TEXT is on the screen (default 5 s).
#   wait_gone TEXT [SECONDS]           until TEXT is no longer on the screen.
#   wait_for_at ROW COL TEXT [SECONDS] until TEXT is at ROW, COL.
#   wait_until DESCRIPTION SECONDS COMMAND...  until COMMAND succeeds.
#   The waits poll every 50 ms; on time-out they print the screen and fail.
#
# Reading the screen (PC screen coordinates: the 25-row grid is centred in
# the window, a 24-row window shows grid rows 1-24)
#   QUELT_GRID_WIDTH      40 or 80: the grid width the next calls assume.
#   grid_to_pane ROW COL  prints "PANEROW PANECOL".
#   grid_text ROW COL LEN, grid_style ROW COL, wait_for_grid ROW COL TEXT [SECONDS]
#   pc_colour N           the terminal palette number that PC colour N is drawn
#                         with on a 16-colour terminal (PC 1 blue -> 4, 4 red -> 1).
#
# The editors
#   cursor_at_grid ROW COL, wait_cursor ROW COL   the cursor at a grid cell.
#   grid_cells ROW COL LEN, cells_are, wait_for_cells   grid text with its
#                         trailing blanks kept ("INSERT " is not "INSERT").
#   editor_rows           "ITEM FORE BACK" for the eight items the colour editor shows.
#   edit_mode             INSERT or REPLACE, as shown.
#   edit_and_write        at the colour editor's menu: F3 "15" Enter Enter, then F10.
#   expected_file LINE... a file as the writer makes it; prints its path.
#   same_content A B      A and B are the same bytes, the header's date aside.
#
# Launchers: the program started through something else
#   make_launcher NAME [LINE...]  writes a bash script whose LINEs (else its
#                         standard input) start the program, named "$REAL" in
#                         them; prints its path.
#   start_via LAUNCHER [quelt_start options]   quelt_start through LAUNCHER.
#   can_strace            strace is installed and may trace here.
#   strace_launcher       prints a launcher that runs the program under
#                         strace -f, tracing only the calls on the start-up
#                         file, its scratch file and the working directory; the
#                         environment gives the log (FAULT_LOG) and blank-separated
#                         inject expressions (FAULT_INJECT). Only the traced
#                         calls count for inject's when=N, so N does not depend
#                         on how the terminal's bytes happened to arrive.
#   strace_calls LOG      the traced calls of LOG, one a line: "NAME N TEXT", N
#                         counting calls of that name from the start, TEXT the
#                         call as logged, with its result.
#   call_text TEXT        TEXT without its result: what to compare.
#   expect_stop LABEL MESSAGE DETAIL  the run ends with status 1, MESSAGE "at
#                         address XXXX:XXXX" on stderr and a detail line holding
#                         DETAIL; sets STOP_LINE to the first line.
#
# Checks (a failed check marks the script failed; the script goes on)
#   check DESCRIPTION COMMAND...        passes when COMMAND succeeds.
#   check_eq DESCRIPTION ACTUAL EXPECTED
#   check_contains DESCRIPTION TEXT PART
#   fail MESSAGE, note MESSAGE
#   skip MESSAGE          a part the machine does not allow (the runner lists it).
#   figure LABEL VALUE    a result for the runner's closing table.
#   The script's exit status is 1 when any check failed. A script that can do
#   nothing at all on this machine ends with `exit 77`.

export LC_ALL=C.UTF-8

QUELT_TMP=$(mktemp -d "${TMPDIR:-/tmp}/quelt-terminal.XXXXXX")
QUELT_SOCKET=""
QUELT_SOCKETS=()
QUELT_RUNS=0
QUELT_FAILURES=0
QUELT_GRID_WIDTH=80
QUELT_DIR=""
QUELT_PID=""
QUELT_META=""
QUELT_REAL=$QUELT

quelt_cleanup() {
  local status=$?
  local socket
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

note() { printf '  %s\n' "$*"; }
fail() {
  printf 'not ok: %s\n' "$*"
  QUELT_FAILURES=$((QUELT_FAILURES + 1))
  return 1
}
check() {
  local description=$1
  shift
  if "$@"; then printf 'ok: %s\n' "$description"; else fail "$description"; fi
}
check_eq() {
  if [ "$2" = "$3" ]; then
    printf 'ok: %s\n' "$1"
  else
    fail "$1: got '$2', wanted '$3'"
  fi
}
check_contains() {
  case $2 in
    *"$3"*) printf 'ok: %s\n' "$1" ;;
    *) fail "$1: '$3' not in: $2" ;;
  esac
}
skip() { printf 'skip: %s\n' "$*"; }
figure() { printf 'figure: %s|%s\n' "$1" "$2"; }

# needs WHAT [root] [strace] [TOOL...]: ends the script as skipped (77), with
# the reason, unless it runs as root (root), strace may trace (strace) and
# every TOOL is installed.
needs() {
  local what=$1 need
  shift
  for need in "$@"; do
    case $need in
      root) [ "$(id -u)" -eq 0 ] || { skip "$what: needs root, to run the program and others as other users"; exit 77; } ;;
      strace)
        command -v strace >/dev/null 2>&1 || { skip "$what: strace is not installed (make test installs it)"; exit 77; }
        strace -f -qq -o /dev/null true 2>/dev/null || { skip "$what: strace cannot trace here (ptrace not permitted)"; exit 77; }
        ;;
      *) command -v "$need" >/dev/null 2>&1 || { skip "$what: $need is not installed (make test installs it)"; exit 77; } ;;
    esac
  done
}

# write_whole_record PATH TEXT: TEXT padded with 1Ah to 128 bytes, as the writer
# leaves a short start-up file.
write_whole_record() {
  {
    printf '%s' "$2"
    head -c $((128 - ${#2})) /dev/zero | tr '\0' '\032'
  } >"$1"
}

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
capture() { qtmux capture-pane -p -t quelt; }
capture_with_colours() { qtmux capture-pane -p -e -t quelt; }
bell_count() { wc -l <"$QUELT_META/bells"; }
bells_at_least() { [ "$(bell_count)" -ge "$1" ]; }
quelt_stderr() { cat "$QUELT_META/stderr" 2>/dev/null; }
stty_after() { cat "$QUELT_META/stty" 2>/dev/null; }
# stty_mode NAME: NAME or -NAME as stty_after shows it.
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

pane_line() { capture | sed -n "${1}p"; }

pane_text() {
  local line
  line=$(pane_line "$1")
  printf '%s\n' "${line:$(($2 - 1)):$3}"
}

# The state of SGR attributes at one cell, read from capture-pane -e, which
# carries the state from one line to the next. Bytes 0x80-0xbf continue a
# UTF-8 character and take no column.
pane_style() { capture_with_colours | style_at "$1" "$2"; }
# The look of the cell under the cursor, shown or not, blanks at the end of
# its row kept (-N): where the program draws the cursor itself.
cursor_style() {
  qtmux capture-pane -p -e -N -t quelt | style_at $(($(pane_flag cursor_y) + 1)) $(($(pane_flag cursor_x) + 1))
}
# style_at ROW COL: the look of that cell in the capture on standard input.
style_at() {
  sed -n "1,${1}p" | LC_ALL=C awk -v row="$1" -v column="$2" '
    function reset() { fg = "default"; bg = "default"; bold = under = blink = rev = 0 }
    function sgr(params,    n, p, i) {
      if (params == "") params = "0"
      n = split(params, p, ";")
      for (i = 1; i <= n; i++) {
        c = p[i] + 0
        if (c == 0) reset()
        else if (c == 1) bold = 1
        else if (c == 4) under = 1
        else if (c == 5) blink = 1
        else if (c == 7) rev = 1
        else if (c == 22) bold = 0
        else if (c == 24) under = 0
        else if (c == 25) blink = 0
        else if (c == 27) rev = 0
        else if (c >= 30 && c <= 37) fg = c - 30
        else if (c == 39) fg = "default"
        else if (c >= 40 && c <= 47) bg = c - 40
        else if (c == 49) bg = "default"
        else if (c >= 90 && c <= 97) fg = c - 82
        else if (c >= 100 && c <= 107) bg = c - 92
        else if ((c == 38 || c == 48) && p[i + 1] == 5) {
          if (c == 38) fg = p[i + 2] + 0; else bg = p[i + 2] + 0
          i += 2
        } else if ((c == 38 || c == 48) && p[i + 1] == 2) {
          value = "rgb(" p[i + 2] "," p[i + 3] "," p[i + 4] ")"
          if (c == 38) fg = value; else bg = value
          i += 4
        }
      }
    }
    function show() {
      out = "fg=" fg " bg=" bg
      if (bold) out = out " bold"
      if (under) out = out " underline"
      if (blink) out = out " blink"
      if (rev) out = out " reverse"
      print out
    }
    BEGIN {
      reset()
      for (i = 128; i < 192; i++) continuation[sprintf("%c", i)] = 1
    }
    {
      line = $0; at = 0; n = length(line); i = 1
      while (i <= n) {
        ch = substr(line, i, 1)
        if (ch == "\033") {
          if (substr(line, i + 1, 1) == "[") {
            j = i + 2
            while (j <= n && substr(line, j, 1) ~ /[0-9;:]/) j++
            if (substr(line, j, 1) == "m") sgr(substr(line, i + 2, j - i - 2))
            i = j + 1
          } else {
            i += 2
          }
          continue
        }
        if (NR == row && !(ch in continuation)) {
          at++
          if (at == column) { show(); found = 1; exit }
        }
        i++
      }
    }
    END { if (!found) print "none" }'
}

screen_has() { capture | grep -qF -- "$1"; }

# wait_until DESCRIPTION SECONDS COMMAND...: polls COMMAND every 50 ms.
wait_until() {
  local description=$1 limit=$(( $2 * 20 )) tries=0
  shift 2
  until "$@"; do
    tries=$((tries + 1))
    if [ $tries -gt $limit ]; then
      fail "timed out waiting for $description"
      capture | sed 's/^/  | /'
      return 1
    fi
    sleep 0.05
  done
}

text_is_at() { [ "$(pane_text "$1" "$2" "${#3}")" = "$3" ]; }
not_on_screen() { ! screen_has "$1"; }

wait_for() { wait_until "'$1'" "${2:-5}" screen_has "$1"; }
wait_gone() { wait_until "'$1' to go" "${2:-5}" not_on_screen "$1"; }
wait_for_at() { wait_until "'$3' at $1,$2" "${4:-5}" text_is_at "$1" "$2" "$3"; }

grid_to_pane() {
  local rows columns top left
  rows=$(pane_flag pane_height)
  columns=$(pane_flag pane_width)
  if [ "$rows" -ge 25 ]; then top=$(( (rows - 25) / 2 )); else top=0; fi
  left=$(( (columns - QUELT_GRID_WIDTH) / 2 ))
  echo "$((top + $1)) $((left + $2))"
}

grid_text() {
  local at
  read -r -a at <<<"$(grid_to_pane "$1" "$2")"
  pane_text "${at[0]}" "${at[1]}" "$3"
}

grid_style() {
  local at
  read -r -a at <<<"$(grid_to_pane "$1" "$2")"
  pane_style "${at[0]}" "${at[1]}"
}

wait_for_grid() {
  local at
  read -r -a at <<<"$(grid_to_pane "$1" "$2")"
  wait_for_at "${at[0]}" "${at[1]}" "$3" "${4:-5}"
}

pc_colour() {
  local palette=(0 4 2 6 1 5 3 7 8 12 10 14 9 13 11 15)
  echo "${palette[$1]}"
}

# ----- the editors

# cursor_at_grid ROW COL: the cursor stands at that grid cell.
cursor_at_grid() {
  local at
  read -r -a at <<<"$(grid_to_pane "$1" "$2")"
  [ "$(pane_flag cursor_y) $(pane_flag cursor_x)" = "$((at[0] - 1)) $((at[1] - 1))" ]
}
wait_cursor() { wait_until "the cursor at $1,$2" 5 cursor_at_grid "$1" "$2"; }

# The capture drops blanks at the end of a row: grid_text padded to LEN, so
# that "INSERT " can be told from "INSERTx" and from "INSERT".
grid_cells() { printf '%-*s' "$3" "$(grid_text "$1" "$2" "$3")"; }
cells_are() { [ "$(grid_cells "$1" "$2" "${#3}")" = "$3" ]; }
wait_for_cells() { wait_until "'$3' at grid $1,$2" 5 cells_are "$1" "$2" "$3"; }

editor_rows() { capture | awk '$1 ~ /^[1-8]$/ && $NF == "X" { print $1, $(NF - 2), $(NF - 1) }'; }
edit_mode() { capture | awk '$1 == 9 && /edit default/ { print $NF }'; }

edit_and_write() {
  send F3 1 5 Enter Enter
  wait_for "Cmd window: frame         15" || return 1
  send F10
}

# expected_file LINE...: the file a write gives (CR LF after each line, then
# 1Ah up to the next multiple of 128 bytes); prints its path.
expected_file() {
  local line size
  for line in "$@"; do printf '%s\r\n' "$line"; done >"$QUELT_TMP/expected"
  printf '\032' >>"$QUELT_TMP/expected"
  size=$(stat -c %s "$QUELT_TMP/expected")
  while [ $((size % 128)) -ne 0 ]; do
    printf '\032' >>"$QUELT_TMP/expected"
    size=$((size + 1))
  done
  echo "$QUELT_TMP/expected"
}

same_content() {
  local pattern='s/revised [0-9][0-9]-[0-9][0-9]-[0-9]{4}/revised DATE/'
  [ -f "$1" ] && [ -f "$2" ] || return 1
  cmp -s "$1" "$2" && return 0
  cmp -s <(LC_ALL=C sed -E "$pattern" "$1") <(LC_ALL=C sed -E "$pattern" "$2")
}

# ----- reaching a screen

QUELT_TITLE_PROMPT="Press any key"
QUELT_QUESTION="Is your monitor multi-color? (y/n)"
QUELT_MENU_PROMPT="Enter PF# or <esc>:"

to_title() { wait_for "$QUELT_TITLE_PROMPT"; }

to_question() {
  to_title || return 1
  send "${1:-x}"
  QUELT_GRID_WIDTH=40
  wait_for_grid 12 2 "$QUELT_QUESTION"
}

# The menu's prompt and where the cursor waits after it: the 40-column
# editors put it at grid 16,4, the 80-column one 19 columns further right.
wait_menu() {
  case $1 in
    y | n) QUELT_GRID_WIDTH=40 && wait_for_grid 16 4 "$QUELT_MENU_PROMPT" && wait_cursor 16 25 ;;
    mono) QUELT_GRID_WIDTH=80 && wait_for_grid 16 23 "$QUELT_MENU_PROMPT" && wait_cursor 16 44 ;;
    *) fail "wait_menu: no such editor '$1'" ;;
  esac
}

to_menu() {
  local kind=${1:-y}
  if [ "$kind" = mono ]; then
    to_title || return 1
    send x
  else
    to_question || return 1
    send "$kind"
  fi
  wait_menu "$kind"
}

open_field() {
  send "$1"
  wait_cursor "$2" "$3"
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

# ----- launchers and strace

make_launcher() {
  local path="$QUELT_TMP/launch-$1"
  shift
  {
    echo '#!/bin/bash'
    printf 'REAL=%q\n' "$QUELT_REAL"
    if [ $# -gt 0 ]; then printf '%s\n' "$@"; else cat; fi
  } >"$path"
  chmod +x "$path"
  echo "$path"
}

start_via() {
  local launcher=$1
  shift
  QUELT=$launcher quelt_start "$@"
}

can_strace() { command -v strace >/dev/null 2>&1 && strace -f -qq -o /dev/null true >/dev/null 2>&1; }

strace_launcher() {
  # Relative names for the *at calls, absolute ones for the calls on a file
  # descriptor, which strace matches by the descriptor's path.
  make_launcher strace \
    'here=$(pwd -P)' \
    'args=(-f -qq -o "$FAULT_LOG")' \
    'for p in KORVANE.XNI KORVANE.INI "$here/KORVANE.XNI" "$here/KORVANE.INI" "$here" .; do args+=(-P "$p"); done' \
    'for injection in ${FAULT_INJECT:-}; do args+=(-e "inject=$injection"); done' \
    'exec strace "${args[@]}" -- "$REAL"'
}

strace_calls() {
  LC_ALL=C awk '
    /^[0-9]+ +[a-z_0-9]+\(/ {
      text = $0
      sub(/^[0-9]+ +/, "", text)
      name = text
      sub(/\(.*/, "", name)
      print name, ++count[name], text
    }' "$1"
}

call_text() { printf '%s\n' "$1" | sed -E 's/ += [^=]*$//'; }

STOP_LINE=""
stderr_written() { [ -s "$QUELT_META/stderr" ]; }
expect_stop() {
  local label=$1 message=$2 detail=$3 lines
  check_eq "$label: exit status" "$(wait_exit)" 1
  wait_until "$label: the message on stderr" 2 stderr_written
  lines=$(quelt_stderr | grep -v '^strace: ')
  STOP_LINE=$(sed -n 1p <<<"$lines")
  check "$label: '$STOP_LINE'" grep -qxE "$message at address [0-9A-F]{4}:[0-9A-F]{4}" <<<"$STOP_LINE"
  check_contains "$label: detail" "$(sed -n 2p <<<"$lines")" "$detail"
}
