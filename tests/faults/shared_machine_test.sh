# The shared machine, a third time: root, a user who owns the directory and
# writes there (4545), another user (4242) who owns directories of their own
# and plants things, and other locales, with real processes, strace faults
# and delays. Each part gives its trials as a figure: those whose every
# check passed.
#
#  - the lock: another user who may only search the directory opens and
#    flocks KORVANE.LCK in a loop while the owner's --set is held by strace
#    at its flock: the owner's run never waits on it; a lock held by another
#    process is named as such;
#  - links in the directory part: another user's link A/site into root's
#    0700 directory, through --check A/site/KORVANE.INI and -C A/site --set:
#    refused, root's file untouched; root's own link and a user's own link
#    still work;
#  - a directory whose default ACL gives nobody read and write: the new file
#    after --set has the old one's bits and no ACL;
#  - under KOI8-R and CP1251, bytes 9Bh, 9Dh and 9Ch from a file's line, a
#    file's name and a --set value: escaped on both outputs;
#  - under UTF-8, the format characters (bidi controls, zero-width ones,
#    U+FEFF, U+061C, a tag) in a line and a name: escaped;
#  - a 65,537-byte file changed through a shared mapping whose page was
#    already dirty (no new times) while --set waits at its lock: refused;
#  - SIGTERM, SIGHUP and SIGINT at the exchange, the directory's flush and
#    the old copy's removal: either nothing was done and 128+n, or the new
#    file in place and told; at the lock's making: no KORVANE.LCK left;
#  - --set under ulimit -f 0: "Disk full", "File too large", nothing left;
#  - a 0300 directory: the flush after the exchange failed with EIO is told
#    (exit 1), so a flush is made there at all;
#  - a FIFO planted as KORVANE.LCK in a sticky directory, and one swapped
#    for KORVANE.INI while --check is held at its open: never opened (the
#    other user's blocked writer is not let through);
#  - a root-only file given a second name in another user's directory (as
#    fs.protected_hardlinks=0 lets that user do): root's --check refuses it.
source "$(dirname "$0")/../support/tmux_lib.sh"
source "$(dirname "$0")/../support/other_users.sh"

needs "the shared machine" root setpriv strace setfacl getfacl perl localedef

owner=4545 other=4242
chmod 711 "$QUELT_TMP"
# Where the other users' helpers leave their marks.
marks=$QUELT_TMP/marks
mkdir -m 1777 "$marks"
old_lines=$'KORVANE Start-up file created/revised 01-01-2020\r\n&A 5,5,45\r\n'
# The program's outputs of one run: OUT, ERR and STATUS.
run() {
  local status=0
  "$@" >"$QUELT_TMP/out" 2>"$QUELT_TMP/err" </dev/null || status=$?
  OUT=$(cat "$QUELT_TMP/out") ERR=$(cat "$QUELT_TMP/err") STATUS=$status
}
holds_line() { tr -d '\r' <"$1" | grep -qx "$2"; }

# ----- the lock
lock_dir=$(dir_of $owner 755)
write_whole_record "$lock_dir/KORVANE.INI" "$old_lines"
chown $owner "$lock_dir/KORVANE.INI"
for trial in 1 2 3 4; do
  trial_begin lock
  rm -f "$lock_dir/KORVANE.LCK" "$marks/grabbed"
  as_started $other perl "$QUELT_TMP/grab.pl" "$lock_dir/KORVANE.LCK" "$marks/grabbed" 2>/dev/null
  grabber=$!
  (cd "$lock_dir" && as $owner strace -qq -o /dev/null -e trace=flock -e inject=flock:delay_enter=400000:when=1 \
    "$QUELT" --display=multi --set "C=$((trial + 1))/1" >/dev/null 2>"$QUELT_TMP/err" </dev/null)
  status=$?
  kill "$grabber" 2>/dev/null
  wait "$grabber" 2>/dev/null
  check_eq "the lock, trial $trial: the owner's run does not wait on another user's grab ($(cat "$QUELT_TMP/err"))" \
    "$status" 0
  check "the lock, trial $trial: the searcher never got the lock file" test ! -e "$marks/grabbed"
  trial_end
done
tally lock "lock not taken by a searcher"
# A lock file left by a killed run: readable by the owner alone (only the
# owner may write the directory), and the owner's next run takes it.
rm -f "$lock_dir/KORVANE.LCK"
(cd "$lock_dir" && as $owner strace -qq -o /dev/null -e trace=renameat2 -e inject=renameat2:signal=SIGKILL:when=1 \
  "$QUELT" --display=multi --set C=11/1 >/dev/null 2>&1 </dev/null)
check_eq "a lock file left behind: its mode" "$(stat -c %a "$lock_dir/KORVANE.LCK" 2>&1)" 400
(cd "$lock_dir" && as $owner "$QUELT" --display=multi --set C=12/1 >/dev/null 2>"$QUELT_TMP/err" </dev/null)
check_eq "a lock file left behind: the owner's next run takes it ($(cat "$QUELT_TMP/err"))" "$?" 0
check "a lock file left behind: removed by that run" test ! -e "$lock_dir/KORVANE.LCK"

# A lock held by another process: said as such.
rm -f "$marks/grabbed"
as $owner touch "$lock_dir/KORVANE.LCK"
as_started $owner perl "$QUELT_TMP/grab.pl" "$lock_dir/KORVANE.LCK" "$marks/grabbed"
holder=$!
wait_until "the lock is held" 5 test -e "$marks/grabbed"
(cd "$lock_dir" && as $owner "$QUELT" --display=multi --set C=9/1 >/dev/null 2>"$QUELT_TMP/err" </dev/null)
check_contains "the lock: the message says what is known" "$(cat "$QUELT_TMP/err")" \
  "KORVANE.LCK: held by another process: see lslocks"
kill "$holder"
wait "$holder" 2>/dev/null

# ----- links in the directory part of a path
rootonly=$(dir_of 0 700)
write_whole_record "$rootonly/KORVANE.INI" $'KORVANE Start-up file created/revised 03-03-2022\r\n&A 1,1,1\r\n; root only\r\n'
secret_state() { md5sum <"$rootonly/KORVANE.INI"; ls -A "$rootonly"; }
secret_before=$(secret_state)
planted=$(dir_of $other 755)
as $other ln -s "$rootonly" "$planted/site"
trial_begin path
run "$QUELT" --check "$planted/site/KORVANE.INI"
check_eq "--check through another user's directory link: status" "$STATUS" 1
check_not "--check through another user's directory link: root's file not printed" grep -q "root only" <<<"$OUT"
check_contains "--check through another user's directory link: refused" "$ERR" "of user $other"
trial_end
trial_begin path
run "$QUELT" -C "$planted/site" --display=multi --set C=15/1
check_eq "-C through another user's directory link: status" "$STATUS" 1
check_eq "-C through another user's directory link: root's file untouched" "$(secret_state)" "$secret_before"
trial_end
# A chain: the user's link to a directory of theirs holding a link into root's.
as $other mkdir "$planted/deeper"
as $other ln -s ../site "$planted/deeper/again"
trial_begin path
run "$QUELT" --check "$planted/deeper/again/KORVANE.INI"
check_eq "--check through a chain of links into root's directory: status" "$STATUS" 1
check_not "--check through a chain of links into root's directory: root's file not printed" grep -q "root only" <<<"$OUT"
trial_end
tally path "directory links refused"
# Root's own link and a user's own link still lead on.
ln -s "$rootonly" "$QUELT_TMP/rootlink"
run "$QUELT" --check "$QUELT_TMP/rootlink/KORVANE.INI"
check_eq "root's own directory link: read" "$STATUS" 0
mine=$(dir_of $owner 755)
write_whole_record "$mine/KORVANE.INI" "$old_lines"
chown $owner "$mine/KORVANE.INI"
links_of_mine=$(dir_of $owner 755)
as $owner ln -s "$mine" "$links_of_mine/minelink"
run as $owner "$QUELT" --check "$links_of_mine/minelink/KORVANE.INI"
check_eq "a user's own directory link: read" "$STATUS" 0
run as $owner "$QUELT" -C "$links_of_mine/minelink" --display=multi --set C=15/1
check_eq "a user's own directory link: -C and --set write" "$STATUS" 0

# ----- the default ACL of the directory
acl_dir=$(quelt_new_dir)
write_whole_record "$acl_dir/KORVANE.INI" "$old_lines"
chmod 660 "$acl_dir/KORVANE.INI"
if setfacl -d -m u:nobody:rw "$acl_dir" 2>/dev/null; then
  for value in 14/1 13/1; do
    trial_begin acl
    (cd "$acl_dir" && "$QUELT" --display=multi --set "C=$value" >/dev/null 2>&1 </dev/null)
    acl=$(getfacl -c "$acl_dir/KORVANE.INI" 2>/dev/null | grep -v '^$')
    check_eq "--set C=$value: the new file grants what the old one did" "$(stat -c %a "$acl_dir/KORVANE.INI")" 660
    check_not "--set C=$value: no inherited ACL" grep -q nobody <<<"$acl"
    trial_end
  done
  tally acl "no inherited ACL"
else
  skip "the default ACL: the file system here keeps no ACLs"
fi

# ----- C1 bytes under 8-bit locales
locales=$QUELT_TMP/locales
mkdir -p "$locales"
raw_c1() { LC_ALL=C grep -q $'[\x9b\x9c\x9d]' "$@"; }
for charset in KOI8-R CP1251; do
  if ! localedef -i ru_RU -f "$charset" "$locales/ru_RU.$charset" 2>/dev/null; then
    skip "C1 under $charset: no such locale source here"
    continue
  fi
  c1=$(quelt_new_dir)
  name=$'K\x9b31m\x9d0;title\x9c'
  mkdir "$c1/$name"
  write_whole_record "$c1/$name/KORVANE.INI" $'KORVANE Start-up file created/revised 01-01-2020\r\n;\x9b2J\x9d0;owned\x9c\r\n'
  for source in line name value; do
    trial_begin c1
    case $source in
      line) (cd "$c1/$name" && LOCPATH=$locales LC_ALL=ru_RU.$charset "$QUELT" --check KORVANE.INI) ;;
      name) (cd "$c1" && LOCPATH=$locales LC_ALL=ru_RU.$charset "$QUELT" --check "$name/nothing") ;;
      value) (cd "$c1/$name" && LOCPATH=$locales LC_ALL=ru_RU.$charset "$QUELT" --display=multi --set $'C=\x9b6n') ;;
    esac >"$QUELT_TMP/out" 2>"$QUELT_TMP/err" </dev/null
    check_not "C1 under $charset, from the $source: no raw byte" raw_c1 "$QUELT_TMP/out" "$QUELT_TMP/err"
    check "C1 under $charset, from the $source: escaped" grep -q 'x9[BDC]' "$QUELT_TMP/out" "$QUELT_TMP/err"
    trial_end
  done
done
tally c1 "C1 escaped under 8-bit locales"

# ----- format characters under UTF-8
for character in $'\u202e' $'\u2066' $'\u200b' $'\u200f' $'\ufeff' $'\u061c' $'\U000e0041' $'\u00ad'; do
  cf=$(quelt_new_dir)
  write_whole_record "$cf/KORVANE.INI" "KORVANE Start-up file created/revised 01-01-2020"$'\r\n'";a${character}b"$'\r\n'
  cp "$cf/KORVANE.INI" "$cf/KORVANE.INI$character"
  for name in KORVANE.INI "KORVANE.INI$character"; do
    trial_begin cf
    (cd "$cf" && LC_ALL=C.UTF-8 "$QUELT" --check "$name") >"$QUELT_TMP/out" 2>&1 </dev/null
    check_not "format character $(printf %s "$character" | od -An -tx1 | tr -d ' ') not raw in --check $name" \
      grep -qF "$character" "$QUELT_TMP/out"
    trial_end
  done
done
tally cf "format characters escaped under UTF-8"

# ----- a change through a shared mapping to a file over 64 KiB
if command -v python3 >/dev/null 2>&1; then
  trial_begin mapped
  big=$(quelt_new_dir)
  {
    printf 'KORVANE Start-up file created/revised 01-01-2020\r\n&A 5,5,45\r\n;xxxxxxxx\r\n;yyyyyyyy\r\n'
    head -c $((65537 - 83)) /dev/zero | tr '\0' ';'
  } >"$big/KORVANE.INI"
  check_eq "the large file's size" "$(stat -c %s "$big/KORVANE.INI")" 65537
  cat >"$QUELT_TMP/mapped.py" <<'PY'
import mmap, os, sys, time
path, ready, go, done = sys.argv[1:]
fd = os.open(path, os.O_RDWR)
m = mmap.mmap(fd, 0, mmap.MAP_SHARED)
m[62:63] = b"z"  # the page's first write: the times are stamped now
open(ready, "w").close()
while not os.path.exists(go):
    time.sleep(0.01)
m[61:70] = b"&B 9,9,99"  # the same dirty page: no new times
open(done, "w").close()
time.sleep(30)
PY
  python3 "$QUELT_TMP/mapped.py" "$big/KORVANE.INI" "$QUELT_TMP/ready" "$QUELT_TMP/go" "$QUELT_TMP/done" &
  mapper=$!
  wait_until "the mapping's first write" 5 test -e "$QUELT_TMP/ready"
  (cd "$big" && exec strace -qq -o "$QUELT_TMP/big.log" -e trace=openat,flock -e inject=flock:delay_enter=1500000:when=1 \
    "$QUELT" --display=multi --set C=15/1 >"$QUELT_TMP/out" 2>"$QUELT_TMP/err" </dev/null) &
  setter=$!
  wait_until "the --set at its lock" 10 grep -q KORVANE.LCK "$QUELT_TMP/big.log"
  touch "$QUELT_TMP/go"
  wait_until "the mapping's second write" 5 test -e "$QUELT_TMP/done"
  wait "$setter"
  big_status=$?
  kill "$mapper"
  wait "$mapper" 2>/dev/null
  check_eq "a change past 64 KiB through a shared mapping: refused" "$big_status" 1
  check "the other writer's change over 64 KiB is not lost" holds_line "$big/KORVANE.INI" '&B 9,9,99'
  check_contains "the change is told" "$(cat "$QUELT_TMP/err")" "changed since it was read"
  trial_end
  tally mapped "a change past 64 KiB kept"
else
  skip "the shared mapping: python3 is not installed"
fi

# ----- signals during --set
sig_dir=$(quelt_new_dir)
# STATUS NUMBER NEW TOLD: ended by the signal with nothing done and nothing
# told, or done and told so.
truthful() {
  { [ "$1" = $((128 + $2)) ] && [ "$3" = no ] && [ "$4" = no ]; } ||
    { [ "$1" -lt 128 ] && [ "$3" = yes ] && [ "$4" = yes ]; }
}
for signal in TERM HUP INT; do
  number=$(kill -l "$signal")
  for at in renameat2:1 fsync:2 unlinkat:2; do
    trial_begin signals
    write_whole_record "$sig_dir/KORVANE.INI" "$old_lines"
    rm -f "$sig_dir/KORVANE.XNI" "$sig_dir/KORVANE.LCK"
    (cd "$sig_dir" && exec strace -qq -o /dev/null -e trace="${at%:*}" -e inject="${at%:*}:signal=SIG$signal:when=${at#*:}" \
      "$QUELT" --display=multi --set C=15/1 >"$QUELT_TMP/out" 2>"$QUELT_TMP/err" </dev/null)
    status=$?
    new=no
    grep -q '&C' <(tr -d '\r' <"$sig_dir/KORVANE.INI") && new=yes
    told=no
    grep -q 'C multi' "$QUELT_TMP/out" && told=yes
    check "SIG$signal at $at: told truthfully (status $status, new file in place: $new, told: $told)" \
      truthful "$status" "$number" $new $told
    trial_end
  done
done
tally signals "signals at or after the exchange told truthfully"
value=0
for at in fchmod flock linkat; do
  for signal in TERM HUP INT; do
    trial_begin lock_signals
    value=$((value + 1))
    rm -f "$sig_dir/KORVANE.LCK"
    (cd "$sig_dir" && exec strace -qq -o /dev/null -e trace="$at" -e inject="$at:signal=SIG$signal:when=1" \
      "$QUELT" --display=multi --set "C=$value/1" >/dev/null 2>&1 </dev/null)
    check "SIG$signal at $at: no KORVANE.LCK left behind" test ! -e "$sig_dir/KORVANE.LCK"
    trial_end
  done
done
tally lock_signals "signals at the lock's making, no lock left"

# ----- a file size limit
trial_begin xfsz
xfsz=$(quelt_new_dir)
write_whole_record "$xfsz/KORVANE.INI" "$old_lines"
# Through pipes: the limit is on regular files, and the messages must get out.
status=$(cd "$xfsz" && { bash -c 'ulimit -f 0; "$0" --display=multi --set A=6/2 </dev/null 2>&1; echo "status $?"' "$QUELT" |
  cat >"$QUELT_TMP/err"; } && sed -n 's/^status //p' "$QUELT_TMP/err")
check_eq "--set under ulimit -f 0: status" "$status" 1
check_contains "--set under ulimit -f 0: Disk full" "$(cat "$QUELT_TMP/err")" "Disk full"
check_contains "--set under ulimit -f 0: File too large" "$(cat "$QUELT_TMP/err")" "File too large"
check "--set under ulimit -f 0: no lock file left" test ! -e "$xfsz/KORVANE.LCK"
check "--set under ulimit -f 0: no scratch file left" test ! -e "$xfsz/KORVANE.XNI"
trial_end
tally xfsz "--set under a file size limit"

# ----- a write-and-search-only directory
for with_old in yes no; do
  trial_begin flush
  drop=$(dir_of $owner 700)
  if [ $with_old = yes ]; then
    write_whole_record "$drop/KORVANE.INI" "$old_lines"
    chown $owner "$drop/KORVANE.INI"
  fi
  chmod 300 "$drop"
  # Every flush after the scratch file's own fails: a run that made one says so.
  (cd "$drop" && exec setpriv --reuid=$owner --regid=$owner --clear-groups -- strace -qq -o /dev/null \
    -e trace=fsync,syncfs -e inject=syncfs:error=EIO -e inject=fsync:error=EIO:when=2+ \
    "$QUELT" --display=multi --set C=15/1 >/dev/null 2>"$QUELT_TMP/err" </dev/null)
  status=$?
  check_eq "0300 directory, old file $with_old: status" "$status" 1
  check_contains "0300 directory, old file $with_old: the failed flush told" "$(cat "$QUELT_TMP/err")" \
    "could not be flushed"
  trial_end
done
tally flush "a 0300 directory flushed"

# ----- FIFOs
# The strace log LOG shows NAME opened for reading, not as a path alone.
opened() { grep -E "\"$2\", O_RDONLY.* = [0-9]+" "$1" | grep -qv O_PATH; }
trial_begin fifo
sticky=$(dir_of 0 1777)
write_whole_record "$sticky/KORVANE.INI" "$old_lines"
chown $owner "$sticky/KORVANE.INI"
as $other mkfifo "$sticky/KORVANE.LCK"
(cd "$sticky" && exec strace -f -qq -o "$QUELT_TMP/fifo.log" -e trace=openat \
  setpriv --reuid=$owner --regid=$owner --clear-groups -- "$QUELT" --display=multi --set C=15/1 \
  >/dev/null 2>"$QUELT_TMP/err" </dev/null)
check_not "the FIFO planted as KORVANE.LCK never opened" opened "$QUELT_TMP/fifo.log" KORVANE.LCK
check_contains "the FIFO lock file refused" "$(cat "$QUELT_TMP/err")" "not an ordinary file"
trial_end
# A FIFO swapped in while --check is held between its look and its open.
swap=$(quelt_new_dir)
write_whole_record "$swap/KORVANE.INI" "$old_lines"
mkfifo "$swap/FIFO"
trial_begin fifo
(cd "$swap" && exec strace -qq -o "$QUELT_TMP/swap.log" -P KORVANE.INI -e trace=openat,newfstatat \
  -e inject=openat:delay_enter=800000:when=1 "$QUELT" --check KORVANE.INI >/dev/null 2>"$QUELT_TMP/err" </dev/null) &
checker=$!
wait_until "--check at its open" 10 grep -qE 'newfstatat\([0-9A-Z_]+, "KORVANE.INI"' "$QUELT_TMP/swap.log"
mv "$swap/FIFO" "$swap/KORVANE.INI"
wait "$checker"
check_not "the FIFO swapped in for KORVANE.INI never opened" opened "$QUELT_TMP/swap.log" KORVANE.INI
trial_end
tally fifo "FIFOs never opened"

# ----- a second name of a root-only file in another user's directory
linked=$(dir_of $other 755)
ln "$rootonly/KORVANE.INI" "$linked/KORVANE.INI"
trial_begin hard
run "$QUELT" --check "$linked/KORVANE.INI"
check_eq "root's --check of its file's second name in another user's directory: refused" "$STATUS" 1
check_not "root's --check of its file's second name in another user's directory: not printed" \
  grep -q "root only" <<<"$OUT"
trial_end
tally hard "hard links in another user's directory refused"
as $owner ln "$mine/KORVANE.INI" "$mine/SECOND.INI"
run as $owner "$QUELT" --check "$mine/KORVANE.INI"
check_eq "a user's own file with two names in their own directory: read" "$STATUS" 0
rm -f "$linked/KORVANE.INI"
