# Sourced by the suites' runners: `find_program SUITE BUILD_DIR` exports
# QUELT, the built program. Without tmux the suite is skipped (exit 0); with
# no program at BUILD_DIR/quelt it fails (exit 1).
find_program() {
  local suite=$1 build=$2
  if ! command -v tmux >/dev/null 2>&1; then
    echo "$suite tests: SKIPPED, tmux is not installed"
    exit 0
  fi
  QUELT=$(cd "$build" 2>/dev/null && pwd)/quelt
  if [ ! -x "$QUELT" ]; then
    echo "$suite tests: FAIL, no program at $build/quelt"
    exit 1
  fi
  export QUELT
}
