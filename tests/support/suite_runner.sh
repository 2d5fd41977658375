#!/usr/bin/env bash
# Runs the scripts of a shell suite against the built program in tmux:
#   tests/support/suite_runner.sh SUITE PROGRAM [SCRIPT...]
# SUITE is a directory of tests/ (terminal, faults, emulators); the scripts are its
# *_test.sh, or only the SCRIPTs given (paths, or names such as title_test).
# Each script may take SUITE_TIMEOUT seconds (default 120, faults 600).
# Prints PASS, SKIP or FAIL per script, with the log on failure (less the
# checks that passed), what each script skipped and why, the figures the
# scripts reported as one table, and a closing count.
# Exit status: 1 when a script failed or there is no program; 77 (skipped)
# when tmux is missing or every script skipped; else 0.
# With QUELT_SKIPPED set (make test sets it), every skipped part is also
# added to that file as a line "SUITE.NAME: reason", for the list at the end
# of make test: CTest shows a script that skipped only some parts as passed.
set -u

usage="usage: tests/support/suite_runner.sh SUITE PROGRAM [SCRIPT...]"
suite=${1:?$usage}
program=${2:?$usage}
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)/$suite
[ -d "$here" ] || { echo "$suite: no such suite ($here)"; exit 1; }

# record_skip TEST REASON: a part not run, for the list at the end of make test.
record_skip() {
  [ -z "${QUELT_SKIPPED:-}" ] || printf '%s: %s\n' "$1" "$2" >>"$QUELT_SKIPPED"
}

if ! command -v tmux >/dev/null 2>&1; then
  echo "$suite: SKIPPED, tmux is not installed"
  record_skip "$suite" "tmux is not installed"
  exit 77
fi
QUELT=$(cd "$(dirname "$program")" 2>/dev/null && pwd)/$(basename "$program")
if [ ! -x "$QUELT" ] || [ -d "$QUELT" ]; then
  echo "$suite: FAIL, no program at $program"
  exit 1
fi
export QUELT

default_timeout=120
[ "$suite" = faults ] && default_timeout=600
limit=${SUITE_TIMEOUT:-$default_timeout}

scripts=()
if [ $# -eq 0 ]; then
  scripts=("$here"/*_test.sh)
else
  for script in "$@"; do
    case $script in
      */*) scripts+=("$script") ;;
      *) scripts+=("$here/${script%.sh}.sh") ;;
    esac
  done
fi

passed=0
failed=0
skipped=0
log=$(mktemp)
figures=$(mktemp)
trap 'rm -f "$log" "$figures"' EXIT
started=$(date +%s)
for script in "${scripts[@]}"; do
  name=$(basename "$script" .sh)
  if [ ! -f "$script" ]; then
    echo "FAIL $name (no such script: $script)"
    failed=$((failed + 1))
    continue
  fi
  script_started=$(date +%s)
  # No script reads the runner's standard input: from a terminal a helper
  # that asks (rm on a read-only file) would stop in the background.
  timeout "$limit" bash "$script" >"$log" 2>&1 </dev/null
  status=$?
  took="$(($(date +%s) - script_started)) s"
  case $status in
    0) echo "PASS $name ($took)"; passed=$((passed + 1)) ;;
    77) echo "SKIP $name"; skipped=$((skipped + 1)) ;;
    *)
      reason="status $status"
      [ "$status" -eq 124 ] && reason="timed out after $limit s"
      echo "FAIL $name ($took, $reason)"
      grep -v -e '^ok: ' -e '^figure: ' -e '^skip: ' "$log" | sed 's/^/    /'
      failed=$((failed + 1))
      ;;
  esac
  sed -n 's/^skip: /    skipped: /p' "$log"
  while IFS= read -r reason; do record_skip "$suite.${name%_test}" "$reason"; done < <(sed -n 's/^skip: //p' "$log")
  sed -n 's/^figure: //p' "$log" >>"$figures"
done

if [ -s "$figures" ]; then
  echo
  awk -F'|' '{ label[NR] = $1; value[NR] = $2; if (length($1) > width) width = length($1) }
    END { for (i = 1; i <= NR; i++) printf "  %-*s  %s\n", width, label[i], value[i] }' "$figures"
  echo
fi
echo "$suite: $passed passed, $skipped skipped, $failed failed in $(($(date +%s) - started)) s"
[ "$failed" -gt 0 ] && exit 1
[ "$passed" -eq 0 ] && [ "$skipped" -gt 0 ] && exit 77
exit 0
