# The checks of a shell test script, and what it tells its runner.
#   check DESCRIPTION COMMAND...        passes when COMMAND succeeds.
#   check_eq DESCRIPTION ACTUAL EXPECTED
#   check_contains DESCRIPTION TEXT PART
#   check_not DESCRIPTION COMMAND...    passes when COMMAND fails.
#   pass DESCRIPTION      a check the script judged itself, passed.
#   trial_begin TALLY     one trial of the tally TALLY begins; the checks up
#                         to trial_end decide it: it passes when none failed.
#   trial_end
#   tally TALLY LABEL     the figure LABEL: the trials of TALLY passed / run.
#                         A tally counts only what its trials' checks decided,
#                         so a figure cannot say otherwise than the checks.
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
check_not() {
  local description=$1
  shift
  if ! "$@"; then printf 'ok: %s\n' "$description"; else fail "$description"; fi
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

# The tallies: trials run and passed, by name; the trial under way and the
# failures counted before it began.
declare -gA QUELT_TRIALS=() QUELT_TRIALS_PASSED=()
QUELT_TRIAL='' QUELT_TRIAL_FROM=0
trial_begin() {
  [ -z "$QUELT_TRIAL" ] || fail "a trial of '$QUELT_TRIAL' was not ended before one of '$1' began"
  QUELT_TRIAL=$1 QUELT_TRIAL_FROM=$QUELT_FAILURES
}
trial_end() {
  local tally=$QUELT_TRIAL
  [ -n "$tally" ] || { fail "trial_end without trial_begin"; return 1; }
  QUELT_TRIAL=''
  QUELT_TRIALS[$tally]=$((${QUELT_TRIALS[$tally]:-0} + 1))
  if [ "$QUELT_FAILURES" -eq "$QUELT_TRIAL_FROM" ]; then
    QUELT_TRIALS_PASSED[$tally]=$((${QUELT_TRIALS_PASSED[$tally]:-0} + 1))
  fi
  return 0
}
tally() {
  [ "$QUELT_TRIAL" != "$1" ] || fail "the tally '$1' given while one of its trials is under way"
  [ -n "${QUELT_TRIALS[$1]:-}" ] || fail "the tally '$1' has no trials"
  figure "$2" "${QUELT_TRIALS_PASSED[$1]:-0}/${QUELT_TRIALS[$1]:-0}"
}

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
