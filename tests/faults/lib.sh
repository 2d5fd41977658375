# Helpers for the fault tests, on top of the tmux harness of the terminal
# tests (tests/terminal/lib.sh, whose header documents quelt_start, send,
# wait_for, wait_exit, quelt_stderr, check ...). Source this file from a
# tests/faults/*_test.sh script; $QUELT is the real binary (run.sh sets it).
#
# Launchers: the program started through something else
#   make_launcher NAME [LINE...]  writes a bash script whose LINEs (else its
#                               standard input) start the program, named "$REAL"
#                               in them; prints its path.
#   start_via LAUNCHER [quelt_start options]   quelt_start through LAUNCHER.
#   strace_launcher             prints a launcher that runs the program under
#                               strace -f, tracing only the calls on the start-up
#                               file, its scratch file and the working directory;
#                               the environment gives the log (FAULT_LOG) and
#                               blank-separated inject expressions (FAULT_INJECT).
#   Only the traced calls count for inject's when=N, so N does not depend on
#   how the terminal's bytes happened to arrive.
#
# Driving a run
#   to_editor                   title, any key, "y": the colour editor.
#   edit_and_write              F3 "15" Enter Enter, then F10.
#   editor_rows                 "ITEM FORE BACK" for the eight items shown.
#   edit_mode                   INSERT or REPLACE, as shown.
#   peak_memory_kb              VmHWM of the running program.
#   strace_calls LOG            the traced calls of LOG, one a line: "NAME N TEXT",
#                               N counting calls of that name from the start, TEXT
#                               the call as logged, with its result.
#   call_text TEXT              TEXT without its result: what to compare.
#   expect_stop LABEL MESSAGE DETAIL  the run ends with status 1, MESSAGE "at
#                               address XXXX:XXXX" on stderr and a detail line
#                               holding DETAIL; sets STOP_LINE to the first line.
#   same_content A B            A and B are the same bytes, the header's date aside.
#   figure LABEL VALUE          a result for the runner's closing table.
#   skip MESSAGE                a part the machine does not allow.
#   A script that can do nothing at all ends with `exit 77`.

source "$(dirname "${BASH_SOURCE[0]}")/../terminal/lib.sh"

QUELT_REAL=$QUELT

figure() { printf 'figure: %s|%s\n' "$1" "$2"; }
skip() { printf 'skip: %s\n' "$*"; }

make_launcher() {
  local name=$1 path="$QUELT_TMP/launch-$1"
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

to_editor() {
  wait_for "Press any key" || return 1
  send x
  wait_for "Is your monitor multi-color?" || return 1
  send y
  wait_for "Enter PF# or <esc>:"
}

edit_and_write() {
  send F3 1 5 Enter Enter
  wait_for "Cmd window: frame         15" || return 1
  send F10
}

editor_rows() { capture | awk '$1 ~ /^[1-8]$/ && $NF == "X" { print $1, $(NF - 2), $(NF - 1) }'; }
edit_mode() { capture | awk '$1 == 9 && /edit default/ { print $NF }'; }
peak_memory_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$QUELT_PID/status"; }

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

call_text() { printf '%s\n' "$1" | sed -E 's/ += [^=]*$//'; }

same_content() {
  local pattern='s/revised [0-9][0-9]-[0-9][0-9]-[0-9]{4}/revised DATE/'
  [ -f "$1" ] && [ -f "$2" ] || return 1
  cmp -s "$1" "$2" && return 0
  cmp -s <(LC_ALL=C sed -E "$pattern" "$1") <(LC_ALL=C sed -E "$pattern" "$2")
}
