# Every signal that ends a --set, sent by another process while strace holds
# the --set inside one of its steps: the naming of the lock file, the write
# of KORVANE.XNI, the exchange. SIGTERM, SIGALRM and SIGUSR1 end it as a
# screen run is ended, and it takes what it made away (the old file stays,
# nothing else is left); at the exchange they wait until what is in place is
# told. SIGPIPE is a failed write, as in a screen run: the --set goes on
# and ends as without it. Either way no KORVANE.LCK or KORVANE.XNI is left.
source "$(dirname "$0")/../support/tmux_lib.sh"

needs "signals during --set" strace

old_file=$QUELT_TMP/old.ini
write_whole_record "$old_file" $'KORVANE Start-up file created/revised 01-01-2020\r\n%E\r\n&A 7,7,31\r\n'

# The system call numbers /proc/PID/syscall shows.
case $(uname -m) in
  x86_64) declare -A number=([write]=1 [linkat]=265 [renameat2]=316) ;;
  aarch64) declare -A number=([write]=64 [linkat]=37 [renameat2]=276) ;;
  *) skip "signals during --set: no system call numbers for $(uname -m)"; exit 77 ;;
esac
# Long enough for the signal to land while the call is held; each case
# lasts that long.
hold_us=2000000

# held_in STRACE_PID CALL: the program, strace's child, is stopped on
# entering CALL, held there by strace; sets PROGRAM to its pid. (strace
# forks children of its own to try what the kernel can do: the program is
# the one that runs the program's file.)
real_program=$(readlink -f "$QUELT")
PROGRAM=""
held_in() {
  local child state syscall
  for child in $(cat "/proc/$1/task/$1/children" 2>/dev/null); do
    [ "$(readlink "/proc/$child/exe" 2>/dev/null)" = "$real_program" ] || continue
    state=$(awk '{ print $3 }' "/proc/$child/stat" 2>/dev/null)
    { read -r syscall _ <"/proc/$child/syscall"; } 2>/dev/null || return 1
    PROGRAM=$child
    [ "$state" = t ] && [ "$syscall" = "${number[$2]}" ]
    return
  done
  return 1
}

# One case: a --set held on entering CALL (on the file FILE) receives SIGNAL
# from outside. Checks its status, what is in place and what is left.
one_case() {
  local call=$1 file=$2 signal=$3 want_status=$4 want_file=$5 dir tracer status label
  label="SIG$signal while held at $call"
  dir=$(quelt_new_dir)
  cp "$old_file" "$dir/KORVANE.INI"
  (cd "$dir" && exec strace -f -qq -o /dev/null -P "$file" -P "$(pwd -P)/$file" \
    -e inject="$call:delay_enter=$hold_us" -- "$QUELT" --display=multi --set C=15/4 \
    </dev/null >"$QUELT_TMP/out" 2>"$QUELT_TMP/err") &
  tracer=$!
  if wait_until "$label: held in $call" 5 held_in "$tracer" "$call"; then
    kill -s "$signal" "$PROGRAM" || fail "$label: the program was gone before the signal"
  else
    fail "$label: never held"
  fi
  # (bash says nothing of a job that a signal ended)
  { wait "$tracer"; } 2>/dev/null
  status=$?
  check_eq "$label: status" "$status" "$want_status" || note "its standard error: $(cat "$QUELT_TMP/err")"
  case $want_file in
    old) check "$label: the old file stays" same_content "$dir/KORVANE.INI" "$old_file" ;;
    new) check "$label: the new file is in place" grep -q $'&C 15,15,79\r' "$dir/KORVANE.INI" ;;
  esac
  if [ "$want_file" = new ]; then
    check_eq "$label: the change told" "$(cat "$QUELT_TMP/out")" "C multi-colour 78 -> 79 (14/4 -> 15/4)"
  else
    check_eq "$label: nothing told on standard output" "$(cat "$QUELT_TMP/out")" ""
  fi
  check_eq "$label: nothing else left" "$(ls -A "$dir")" KORVANE.INI
}

if ! can_strace; then
  skip "signals during --set: strace cannot trace here"
  exit 77
fi
for signal in TERM ALRM USR1 PIPE; do
  ended=$((128 + $(kill -l "$signal")))
  # A closed pipe is a failed write; the --set does not end on it.
  [ "$signal" = PIPE ] && ended=0
  mine=$([ "$signal" = PIPE ] && echo new || echo old)
  one_case linkat KORVANE.LCK "$signal" "$ended" "$mine"
  one_case write KORVANE.XNI "$signal" "$ended" "$mine"
  # From the exchange on the ending waits until what is in place is told.
  one_case renameat2 KORVANE.XNI "$signal" 0 new
done
