#!/usr/bin/env bash
# Runs every tests/terminal/*_test.sh against the built program in tmux:
#   tests/terminal/run.sh BUILD_DIR
# Prints PASS or FAIL per script (with its log on failure) and a closing
# count; exits non-zero when any script failed. Without tmux it says so and
# skips.
set -u

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: tests/terminal/run.sh BUILD_DIR}

. "$here/../support/find_program.sh"
find_program terminal "$build"

passed=0
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for test in "$here"/*_test.sh; do
  name=$(basename "$test" .sh)
  if timeout 120 bash "$test" >"$log" 2>&1; then
    echo "PASS $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name"
    sed 's/^/    /' "$log"
    failed=$((failed + 1))
  fi
done
echo "terminal: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
