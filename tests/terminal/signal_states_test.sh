# SIGTERM, SIGHUP, SIGINT and SIGQUIT in every state of a run: at the title,
# at the monitor question, at the menu, inside a field (F3 and one digit),
# and during F10's write. In each the terminal is given back (normal screen,
# cursor shown, echo and icanon), the exit status is 128 + signal, and
# nothing is written: KORVANE.INI is byte for byte what it was and no
# KORVANE.XNI is left behind. Every other signal that ends a program by
# default does the same at the menu, SIGXCPU also in the middle of reading
# the start-up file.
#
# The write is too short to hit by timing, so the program runs under strace,
# which sends it the signal itself on entry to the flush of KORVANE.XNI (its
# first fsync): by then the scratch file is complete but not yet in place.
# Two more runs take the edges: the signal as KORVANE.XNI is created, and at
# the swap, after which KORVANE.INI is the complete new file and the run,
# the signal held, ends as F10 does.
source "$(dirname "$0")/../support/tmux_lib.sh"

OLD_FILE=$(printf 'KORVANE Start-up file created/revised 01-02-2025\r\n%%E\r\n&C 15,15,31\r\n; kept as it is\r\n\032')

have_strace=no
can_strace && have_strace=yes
[ $have_strace = yes ] || skip "signals during the write: strace is missing or cannot trace here"

signal_number() { kill -l "$1"; }
not() { ! "$@"; }

# start_in DIR [STRACE_OPTION...]: a run over DIR, under strace when options
# are given (its log in $QUELT_TMP/strace.log).
start_in() {
  local dir=$1
  shift
  if [ $# -eq 0 ]; then
    quelt_start -d "$dir"
    return
  fi
  rm -f "$QUELT_TMP/strace.log"
  start_via "$(make_launcher traced "exec strace -f -y -o $(printf %q "$QUELT_TMP/strace.log")$(printf ' %q' "$@") \"\$REAL\" \"\$@\"")" \
    -d "$dir"
}

# The states, each reached from the start of a run; the field is F3's
# foreground with one digit typed.
to_field() {
  to_menu y && open_field F3 5 31 || return
  send_text 1
  wait_for_grid 5 31 "1" && wait_cursor 5 32
}

# given_back WHAT STATUS: the run ended with STATUS and left the terminal
# as it was found.
given_back() {
  check_eq "$1: exit status" "$(wait_exit)" "$2"
  terminal_given_back "$1"
}

# unwritten WHAT DIR: KORVANE.INI as it was and nothing beside it.
unwritten() {
  check "$1: KORVANE.INI unchanged" cmp -s "$2/KORVANE.INI" "$QUELT_TMP/old"
  check_eq "$1: only KORVANE.INI in the directory" "$(ls -A "$2")" KORVANE.INI
}

# traced_signal WHAT SIGNAL: strace's log shows the signal arriving at the
# flush of KORVANE.XNI and the scratch file removed after it.
traced_signal() {
  local log="$QUELT_TMP/strace.log"
  check "$1: the signal came at the flush of KORVANE.XNI" \
    grep -qE "^[0-9]+ +fsync\([0-9]+<[^>]*/KORVANE\.XNI>\)" "$log"
  check "$1: KORVANE.XNI removed after the signal" \
    awk -v sig="--- SIG$2 " 'index($0, sig) { seen = 1 } seen && /unlinkat\(.*"KORVANE\.XNI"/ { found = 1 } END { exit !found }' "$log"
}

printf '%s' "$OLD_FILE" >"$QUELT_TMP/old"

for signal in TERM HUP INT QUIT; do
  status=$((128 + $(signal_number "$signal")))
  for state in title question menu field; do
    what="SIG$signal at the $state"
    dir=$(quelt_new_dir)
    cp "$QUELT_TMP/old" "$dir/KORVANE.INI"
    start_in "$dir"
    "to_$state" || { fail "$what: the $state was not reached"; continue; }
    signal_quelt "$signal"
    given_back "$what" "$status"
    unwritten "$what" "$dir"
  done

  [ $have_strace = yes ] || continue
  what="SIG$signal during the write"
  dir=$(quelt_new_dir)
  cp "$QUELT_TMP/old" "$dir/KORVANE.INI"
  start_in "$dir" -e trace=openat,fsync,unlinkat,renameat2 -e "inject=fsync:signal=SIG$signal:when=1"
  to_menu || { fail "$what: the menu was not reached"; continue; }
  send F10
  given_back "$what" "$status"
  unwritten "$what" "$dir"
  traced_signal "$what" "$signal"
done

# Every other signal that ends a program by default, at the menu: the
# terminal given back, then the signal's own default action (128 + n).
for signal in USR1 USR2 ALRM VTALRM PROF XCPU IO PWR SYS TRAP STKFLT RTMIN RTMIN+5 RTMAX; do
  status=$((128 + $(signal_number "$signal")))
  what="SIG$signal at the menu"
  dir=$(quelt_new_dir)
  cp "$QUELT_TMP/old" "$dir/KORVANE.INI"
  start_in "$dir"
  to_menu || { fail "$what: the menu was not reached"; continue; }
  signal_quelt "$signal"
  given_back "$what" "$status"
  unwritten "$what" "$dir"
done

[ $have_strace = yes ] || exit 0

# SIGXCPU while the start-up file is read, sent by strace on entry to the
# second read of the largest file the reader takes (1 MiB of NULs, sparse).
# No file can keep the reader busy long enough for a real processor time
# limit to fall due there: a larger one is refused unread.
what="SIGXCPU while the file is read"
dir=$(quelt_new_dir)
truncate -s 1M "$dir/KORVANE.INI"
start_in "$dir" -e trace=read -P "$(cd "$dir" && pwd -P)/KORVANE.INI" -e "inject=read:signal=SIGXCPU:when=2"
if to_title; then
  send x
  given_back "$what" $((128 + $(signal_number XCPU)))
  check_eq "$what: KORVANE.INI alone and as it was" "$(ls -A "$dir") $(stat -c %s "$dir/KORVANE.INI")" \
    "KORVANE.INI 1048576"
  check "$what: the signal came at a read of KORVANE.INI" \
    awk '/read\([0-9]+<[^>]*\/KORVANE\.INI>/ { reads++ } /--- SIGXCPU / && !seen { seen = 1; at = reads }
      END { exit !(seen && at == 2) }' "$QUELT_TMP/strace.log"
fi

# No KORVANE.INI at the start: an interrupted write creates neither name.
what="SIGTERM during the first write"
dir=$(quelt_new_dir)
start_in "$dir" -e trace=openat,fsync,unlinkat,renameat2 -e "inject=fsync:signal=SIGTERM:when=1"
if to_menu; then
  send F10
  given_back "$what" 143
  check_eq "$what: the directory still empty" "$(ls -A "$dir")" ""
  traced_signal "$what" TERM
fi

# The signal as the scratch file is created, before the writer holds it
# open: the name is already the writer's, so it goes too.
what="SIGTERM as KORVANE.XNI is created"
dir=$(quelt_new_dir)
cp "$QUELT_TMP/old" "$dir/KORVANE.INI"
start_in "$dir" -P KORVANE.XNI -e trace=openat -e "inject=openat:signal=SIGTERM:when=1"
if to_menu; then
  send F10
  given_back "$what" 143
  unwritten "$what" "$dir"
  check "$what: the signal came at its creation" grep -q '^[0-9]* *openat(.*"KORVANE.XNI".*O_CREAT' "$QUELT_TMP/strace.log"
fi

# The signal at the swap: it is held from just before the exchange, so the
# run finishes as F10 does and says so (status 0), the new file in place,
# whole, and the old copy left under KORVANE.XNI gone.
what="SIGTERM at the swap"
dir=$(quelt_new_dir)
cp "$QUELT_TMP/old" "$dir/KORVANE.INI"
start_in "$dir" -e trace=renameat2 -e "inject=renameat2:signal=SIGTERM:when=1"
if to_menu; then
  send F10
  given_back "$what" 0
  check_eq "$what: only KORVANE.INI in the directory" "$(ls -A "$dir")" KORVANE.INI
  check "$what: KORVANE.INI is a new file" not cmp -s "$dir/KORVANE.INI" "$QUELT_TMP/old"
  check_eq "$what: KORVANE.INI begins with the header" "$(head -c 38 "$dir/KORVANE.INI")" \
    "KORVANE Start-up file created/revised "
  check_eq "$what: KORVANE.INI in whole records" "$(($(stat -c %s "$dir/KORVANE.INI") % 128))" 0
fi
