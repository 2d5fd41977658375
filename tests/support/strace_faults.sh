# The program started through something else, strace above all, and the
# stops it ends with.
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
