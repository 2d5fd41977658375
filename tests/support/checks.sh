# The checks of a shell test script, and what it tells its runner.
#   check DESCRIPTION COMMAND...        passes when COMMAND succeeds.
#   check_eq DESCRIPTION ACTUAL EXPECTED
#   check_contains DESCRIPTION TEXT PART
#   pass DESCRIPTION      a check the script judged itself, passed.
#   fail MESSAGE, note MESSAGE
#   skip MESSAGE          a part the machine does not allow (the runner lists
#                         it; a script run without the runner, with
#                         QUELT_SKIP_AS=NAME, adds "NAME: MESSAGE" to the file
#                         QUELT_SKIPPED names itself).
#   figure LABEL VALUE    a result for the runner's closing table.
#   needs WHAT [root] [strace] [TOOL...]   ends the script as skipped (77),
#                         with the reason, unless it runs as root (root),
#                         strace may trace (strace) and every TOOL is installed.
# A failed check counts in QUELT_FAILURES and the script goes on; the script's
# exit status is 1 when any check failed (tmux_run.sh's exit trap sees to it).
# A script that can do nothing at all on this machine ends with `exit 77`.

QUELT_FAILURES=0

note() { printf '  %s\n' "$*"; }
pass() { printf 'ok: %s\n' "$*"; }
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
skip() {
  printf 'skip: %s\n' "$*"
  [ -z "${QUELT_SKIP_AS:-}" ] || [ -z "${QUELT_SKIPPED:-}" ] || printf '%s: %s\n' "$QUELT_SKIP_AS" "$*" >>"$QUELT_SKIPPED"
}
figure() { printf 'figure: %s|%s\n' "$1" "$2"; }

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
