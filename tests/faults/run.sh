#!/usr/bin/env bash
# Runs every tests/faults/*_test.sh against the built program in tmux:
#   tests/faults/run.sh BUILD_DIR
# Prints PASS, SKIP or FAIL per script (with its log on failure), what each
# skipped and why, then the figures the scripts reported as one table, and
# exits non-zero when any script failed. Without tmux it says so and skips.
set -u

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: tests/faults/run.sh BUILD_DIR}

. "$here/../support/find_program.sh"
find_program fault "$build"

passed=0
failed=0
skipped=0
figures=$(mktemp)
log=$(mktemp)
trap 'rm -f "$log" "$figures"' EXIT
started=$(date +%s)
for test in "$here"/*_test.sh; do
  name=$(basename "$test" .sh)
  test_started=$(date +%s)
  timeout 300 bash "$test" >"$log" 2>&1
  status=$?
  took="$(($(date +%s) - test_started)) s"
  case $status in
    0) echo "PASS $name ($took)"; passed=$((passed + 1)) ;;
    77) echo "SKIP $name"; skipped=$((skipped + 1)) ;;
    *)
      echo "FAIL $name ($took, status $status)"
      grep -v -e '^ok: ' -e '^figure: ' -e '^skip: ' "$log" | sed 's/^/    /'
      failed=$((failed + 1))
      ;;
  esac
  sed -n 's/^skip: /    skipped: /p' "$log"
  sed -n 's/^figure: //p' "$log" >>"$figures"
done

if [ -s "$figures" ]; then
  echo
  awk -F'|' '{ label[NR] = $1; value[NR] = $2; if (length($1) > width) width = length($1) }
    END { for (i = 1; i <= NR; i++) printf "  %-*s  %s\n", width, label[i], value[i] }' "$figures"
  echo
fi
echo "faults: $passed passed, $skipped skipped, $failed failed in $(($(date +%s) - started)) s"
[ "$failed" -eq 0 ]
