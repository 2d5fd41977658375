# Names swapped under a run by someone else, with real processes and strace
# delays that hold the run at the call where the swap does harm: root, a user
# who owns a directory and writes there (4545), another user (4242).
#
#  - a FIFO put in KORVANE.INI's place between --set's look at the old file
#    and its open of it, another user's writer blocked on the FIFO: the FIFO
#    is never opened (the writer stays blocked), the run is refused with a
#    message, no lock file is left, and the settings wait in KORVANE.XNI;
#  - find … | xargs quelt --check, where the other user swaps a directory on
#    one path for a link into root's 0700 directory while the check opens
#    it: root's file is not printed, the link is named;
#  - a world-readable KORVANE.LCK left by an earlier version: taken and
#    removed when nobody holds it; held by the other user, the owner's run is
#    told it is held, and after the owner removes it, the next run writes and
#    its new lock file is one the other user cannot open;
#  - a lock file that goes away between --set's look before writing and
#    its check of the lock file (the copy that held it is done): the run
#    writes, as it would have a moment later.
# Each part gives its trials as a figure: those whose every check passed.
source "$(dirname "$0")/../support/tmux_lib.sh"
source "$(dirname "$0")/../support/other_users.sh"

needs "names swapped under a run" root setpriv strace perl

owner=4545 other=4242
chmod 711 "$QUELT_TMP"
# Where the other users' helpers leave their marks.
marks=$QUELT_TMP/marks
mkdir -m 1777 "$marks"
old_lines=$'KORVANE Start-up file created/revised 01-01-2020\r\n&A 5,5,45\r\n'
holds_line() { tr -d '\r' <"$1" | grep -qx "$2"; }
# The entries of a directory, one line: what a run left there.
entries() { ls -A "$1" | tr '\n' ' '; }
# The strace log FILE shows at least N calls begun on the text TEXT.
calls_begun() { [ -e "$1" ] && [ "$(grep -cF -- "$3" "$1")" -ge "$2" ]; }

# ----- a FIFO swapped in for the old file while --set is under way
# The writer: another user's process that opens the FIFO for writing, which
# blocks until someone opens it for reading, and marks that it got through.
cat >"$QUELT_TMP/writer.pl" <<'EOF'
my ($path, $mark) = @ARGV;
open(my $fifo, ">", $path) or die "$path: $!";
open(my $m, ">", $mark);
close $m;
sleep 30;
EOF
# Still blocked in its open, waiting for a reader: the kernel says so.
waiting_for_reader() { [ "$(cat "/proc/$1/wchan" 2>/dev/null)" = wait_for_partner ]; }
for trial in 1 2; do
  trial_begin fifo
  swap=$(dir_of 0 755)
  write_whole_record "$swap/KORVANE.INI" "$old_lines"
  rm -f "$marks/fifo" "$marks/through"
  as $other mkfifo -m 622 "$marks/fifo"
  as_started $other perl "$QUELT_TMP/writer.pl" "$marks/fifo" "$marks/through"
  writer=$!
  wait_until "the writer blocked on the FIFO" 5 waiting_for_reader "$writer"
  # Held at the second open of KORVANE.INI, that of the old file after the
  # scratch file was written (the first is the reading).
  log=$QUELT_TMP/set-fifo.$trial.log
  (cd "$swap" && exec strace -qq -o "$log" -P KORVANE.INI -e trace=openat \
    -e inject=openat:delay_enter=1500000:when=2 \
    "$QUELT" --display=multi --set "C=1$trial/1" >"$QUELT_TMP/out" 2>"$QUELT_TMP/err" </dev/null) &
  setter=$!
  wait_until "--set at its open of the old file" 10 calls_begun "$log" 2 '"KORVANE.INI"'
  mv "$marks/fifo" "$swap/KORVANE.INI"
  wait "$setter"
  status=$?
  blocked=no
  waiting_for_reader "$writer" && [ ! -e "$marks/through" ] && blocked=yes
  kill "$writer" 2>/dev/null
  wait "$writer" 2>/dev/null
  err=$(grep -v '^strace: ' "$QUELT_TMP/err")
  check_eq "FIFO at --set's open of the old file, trial $trial: the other user's writer stays blocked" $blocked yes
  check_eq "FIFO at --set's open, trial $trial: refused" "$status" 1
  check_contains "FIFO at --set's open, trial $trial: the message" "$err" "KORVANE.INI"
  check "FIFO at --set's open, trial $trial: the FIFO left as it was" test -p "$swap/KORVANE.INI"
  # As after any change since the reading: the settings kept in the scratch
  # file, no lock file left.
  check_eq "FIFO at --set's open, trial $trial: no lock file left" "$(entries "$swap")" "KORVANE.INI KORVANE.XNI "
  kept=no
  [ -f "$swap/KORVANE.XNI" ] && holds_line "$swap/KORVANE.XNI" '&C .*' && kept=yes
  check_eq "FIFO at --set's open, trial $trial: the settings kept in KORVANE.XNI" $kept yes
  trial_end
done
tally fifo "FIFO swapped in at --set's open never opened"

# ----- find | xargs quelt --check, a directory swapped for a link meanwhile
rootonly=$(dir_of 0 700)
write_whole_record "$rootonly/KORVANE.INI" $'KORVANE Start-up file created/revised 03-03-2022\r\n&A 1,1,1\r\n; root only\r\n'
for trial in 1 2; do
  trial_begin walk
  tree=$(dir_of $other 755)
  as $other mkdir "$tree/site"
  for file in "$tree/KORVANE.INI" "$tree/site/KORVANE.INI"; do
    write_whole_record "$file" $'KORVANE Start-up file created/revised 01-01-2020\r\n; the user\'s own\r\n'
    chown $other "$file"
  done
  # Held at the check's first open of the directory site, by its path, as
  # the kernel is first asked for it.
  log=$QUELT_TMP/walk.$trial.log
  (find "$tree" -name KORVANE.INI -print0 | sort -z |
    xargs -0 strace -qq -o "$log" -P "$tree/site" -e trace=openat,openat2 \
      -e inject=openat,openat2:delay_enter=1500000:when=1 "$QUELT" --check \
      >"$QUELT_TMP/out" 2>"$QUELT_TMP/err") &
  checker=$!
  wait_until "--check at its open of $tree/site" 10 calls_begun "$log" 1 "\"$tree/site\""
  as $other mv "$tree/site" "$tree/was"
  as $other ln -s "$rootonly" "$tree/site"
  wait "$checker"
  status=$?
  out=$(cat "$QUELT_TMP/out") err=$(grep -v '^strace: ' "$QUELT_TMP/err")
  check_not "find | xargs --check, trial $trial: root's private file not printed through the swapped link" \
    grep -q "root only" <<<"$out$err"
  check_eq "find | xargs --check, trial $trial: status" "$status" 123
  check_contains "find | xargs --check, trial $trial: the link named" "$out$err" "of user $other"
  check_contains "find | xargs --check, trial $trial: the other file checked" "$out" "the user's own"
  trial_end
done
tally walk "directory swapped for a link during --check refused"

# ----- a world-readable lock file left by an earlier version
lock_dir=$(dir_of $owner 755)
write_whole_record "$lock_dir/KORVANE.INI" "$old_lines"
chown $owner "$lock_dir/KORVANE.INI"
left_lock() { rm -f "$lock_dir/KORVANE.LCK" && as $owner touch "$lock_dir/KORVANE.LCK" && chmod 444 "$lock_dir/KORVANE.LCK"; }
set_as_owner() { (cd "$lock_dir" && as $owner "$@" >/dev/null 2>"$QUELT_TMP/err" </dev/null); }
# Nobody holds it: the owner's run takes it and removes it.
trial_begin old_lock
left_lock
set_as_owner "$QUELT" --display=multi --set C=3/1
status=$?
check_eq "an old 0444 lock file nobody holds: --set writes ($(cat "$QUELT_TMP/err"))" "$status" 0
check "an old 0444 lock file nobody holds: removed by that run" test ! -e "$lock_dir/KORVANE.LCK"
trial_end
# Held by the other user, who may read it: the owner's run is told it is held.
trial_begin old_lock
left_lock
rm -f "$marks/held"
as_started $other perl "$QUELT_TMP/grab.pl" "$lock_dir/KORVANE.LCK" "$marks/held" 2>/dev/null
holder=$!
wait_until "the other user holds the old lock file" 5 test -e "$marks/held"
set_as_owner "$QUELT" --display=multi --set C=4/1
status=$?
check_eq "an old 0444 lock file held by another user: refused" "$status" 1
check_contains "an old 0444 lock file held by another user: told it is held" "$(cat "$QUELT_TMP/err")" \
  "KORVANE.LCK: held by another process: see lslocks"
trial_end
# The remedy: the owner removes it. The next run makes a lock file the other
# user cannot open, even with the run held at its lock and the other user
# trying all the while; the old holder holds only the removed file.
trial_begin old_lock
as $owner rm -f "$lock_dir/KORVANE.LCK"
rm -f "$marks/grabbed"
as_started $other perl "$QUELT_TMP/grab.pl" "$lock_dir/KORVANE.LCK" "$marks/grabbed" 2>/dev/null
grabber=$!
set_as_owner strace -qq -o /dev/null -e trace=flock -e inject=flock:delay_enter=400000:when=1 \
  "$QUELT" --display=multi --set C=5/1
status=$?
kill "$grabber" "$holder" 2>/dev/null
wait "$grabber" "$holder" 2>/dev/null
check_eq "after rm KORVANE.LCK: the owner's next run writes ($(grep -v '^strace: ' "$QUELT_TMP/err"))" "$status" 0
check "after rm KORVANE.LCK: the other user never got the new lock file" test ! -e "$marks/grabbed"
check "after rm KORVANE.LCK: the new lock file removed" test ! -e "$lock_dir/KORVANE.LCK"
trial_end
tally old_lock "an old world-readable lock file, as the manual says"

# ----- a lock file removed between the look before writing and its check
for trial in 1 2; do
  trial_begin gone
  gone=$(dir_of 0 755)
  write_whole_record "$gone/KORVANE.INI" "$old_lines"
  : >"$gone/KORVANE.LCK"
  log=$QUELT_TMP/lock-gone.$trial.log
  # Held at the access check of the lock file (the first is the directory's).
  (cd "$gone" && exec strace -qq -o "$log" -e trace=faccessat,faccessat2 \
    -e inject=faccessat,faccessat2:delay_enter=1500000:when=2 \
    "$QUELT" --display=multi --set "C=1$trial/1" >"$QUELT_TMP/out" 2>"$QUELT_TMP/err" </dev/null) &
  setter=$!
  wait_until "--set at its check of the lock file" 10 calls_begun "$log" 2 'faccessat'
  rm -f "$gone/KORVANE.LCK"
  wait "$setter"
  status=$?
  check_eq "lock file gone before its check, trial $trial: written ($(grep -v '^strace: ' "$QUELT_TMP/err"))" "$status" 0
  check "lock file gone before its check, trial $trial: the new value in place" holds_line "$gone/KORVANE.INI" "&C .*"
  trial_end
done
tally gone "a lock file gone between the look and its check: written"
