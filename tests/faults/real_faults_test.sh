# Real faults of the file system, no mocks: a full disk (a tiny tmpfs in a
# mount namespace, and a file-size limit of 0), a read-only mount, a
# directory the program may not write, a KORVANE.INI that is a directory, a
# FIFO or a symbolic link, a file that vanishes between the probe and the
# read (its open made to fail by strace), and one whose reads would block
# (EAGAIN, made by strace). Each error ends the run with its message and
# status 1 and leaves KORVANE.INI as it was. Last, the steps after F10's
# exchange made to fail (the directory's fsync, the old copy's unlinkat:
# EIO by strace): the run still ends with status 1, but says that the new
# settings are in place and what could not be completed, and names the file
# it wrote on standard output. Where the machine does not allow a case it is
# skipped with the reason.
source "$(dirname "$0")/../support/tmux_lib.sh"

old_file=$QUELT_TMP/old.ini
printf 'KORVANE Start-up file created/revised 01-01-2020\r\n&A 5,5,45\r\n\032' >"$old_file"

with_old_file() {
  local dir
  dir=$(quelt_new_dir)
  cp "$old_file" "$dir/KORVANE.INI"
  echo "$dir"
}

# What the editor shows without any start-up file.
quelt_start
to_menu y || { fail "no editor in an empty directory"; exit 1; }
defaults=$(editor_rows)
send Escape
wait_exit >/dev/null

# A mount namespace: as root plainly, else in a user namespace of one's own.
namespace=""
probe=$(quelt_new_dir)
for candidate in "unshare -m" "unshare -Urm"; do
  if $candidate sh -c 'mount -t tmpfs -o size=16k quelt-probe "$1"' sh "$probe" 2>/dev/null; then
    namespace=$candidate
    break
  fi
done

# ----- a full disk: a tmpfs of 16 kB, filled up before the program runs

if [ -n "$namespace" ]; then
  inner=$QUELT_TMP/full_disk.sh
  cat >"$inner" <<'EOF'
mkdir -p disk after
mount -t tmpfs -o size=16k quelt-full disk || exit 99
cp -p KORVANE.INI disk/
dd if=/dev/zero of=disk/filler bs=4096 2>/dev/null
df -k --output=avail disk | tail -n 1 | tr -d ' ' >after/available
(cd disk && exec "$1")
status=$?
cp -p disk/KORVANE.* after/ 2>/dev/null
exit $status
EOF
  dir=$(with_old_file)
  start_via "$(make_launcher full-disk "exec $namespace bash $(printf %q "$inner") \"\$REAL\"")" -d "$dir"
  to_menu y && edit_and_write
  expect_stop "full tmpfs" "Disk full" "KORVANE.XNI: No space left on device"
  check_eq "full tmpfs: no space was left" "$(cat "$dir/after/available" 2>/dev/null)" 0
  check "full tmpfs: KORVANE.INI intact" cmp -s "$dir/after/KORVANE.INI" "$old_file"
  figure "real faults: full disk (tmpfs 16k, $namespace)" "$STOP_LINE; status 1; KORVANE.INI intact: $(cmp -s "$dir/after/KORVANE.INI" "$old_file" && echo yes || echo NO)"
else
  skip "full disk on a tmpfs: no mount namespace allowed (unshare -m and unshare -Urm both refused)"
fi

# ----- a full disk as a file-size limit of 0: EFBIG, SIGXFSZ ignored

dir=$(with_old_file)
# The limit is the program's alone: its stderr goes through a pipe to a
# cat started before it, else the limit would stop the message as well.
start_via "$(make_launcher file-size 'exec 2> >(exec cat >&2)' 'ulimit -f 0' 'exec "$REAL"')" -d "$dir"
to_menu y && edit_and_write
expect_stop "ulimit -f 0" "Disk full" "KORVANE.XNI: File too large"
check "ulimit -f 0: KORVANE.INI intact" cmp -s "$dir/KORVANE.INI" "$old_file"
figure "real faults: file-size limit 0 (ulimit -f 0)" "$STOP_LINE; status 1; KORVANE.INI intact: $(cmp -s "$dir/KORVANE.INI" "$old_file" && echo yes || echo NO)"

# ----- a read-only bind mount of the working directory

if [ -n "$namespace" ]; then
  inner=$QUELT_TMP/read_only.sh
  cat >"$inner" <<'EOF'
here=$(pwd -P)
mount --bind "$here" "$here" && mount -o remount,bind,ro "$here" || exit 99
cd "$here" && exec "$1"
EOF
  dir=$(with_old_file)
  start_via "$(make_launcher read-only "exec $namespace bash $(printf %q "$inner") \"\$REAL\"")" -d "$dir"
  to_menu y && edit_and_write
  # The first name F10 makes is the writers' lock file.
  expect_stop "read-only mount" "Disk Write Protect" "the lock file KORVANE.LCK in the current directory: Read-only file system"
  check "read-only mount: KORVANE.INI intact" cmp -s "$dir/KORVANE.INI" "$old_file"
  check "read-only mount: nothing written" test ! -e "$dir/KORVANE.XNI"
  figure "real faults: read-only bind mount" "$STOP_LINE; status 1; KORVANE.INI intact: $(cmp -s "$dir/KORVANE.INI" "$old_file" && echo yes || echo NO)"
else
  skip "read-only mount: no mount namespace allowed"
fi

# ----- a directory without write permission, for a user who is not root

dir=$(with_old_file)
if [ "$(id -u)" -eq 0 ]; then
  chmod 711 "$QUELT_TMP"
  chmod 755 "$dir"
  as_nobody='exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$REAL"'
  command -v setpriv >/dev/null 2>&1 || as_nobody='exec runuser -u nobody -- "$REAL"'
  start_via "$(make_launcher nobody "$as_nobody")" -d "$dir"
  who="uid 65534"
else
  chmod 555 "$dir"
  quelt_start -d "$dir"
  who="uid $(id -u)"
fi
to_menu y && edit_and_write
expect_stop "no write permission" "Access denied" "the lock file KORVANE.LCK in the current directory: Permission denied"
check "no write permission: KORVANE.INI intact" cmp -s "$dir/KORVANE.INI" "$old_file"
figure "real faults: directory not writable ($who)" "$STOP_LINE; status 1; KORVANE.INI intact: $(cmp -s "$dir/KORVANE.INI" "$old_file" && echo yes || echo NO)"
chmod 755 "$dir"

# ----- a directory the user may search and write but not list (a drop box,
# mode 0733 to others): the start-up file in it is still read by its name,
# and F10 still writes, as any other program may there.

dir=$(with_old_file)
if [ "$(id -u)" -eq 0 ]; then
  chmod 733 "$dir"
  start_via "$(make_launcher nobody "$as_nobody")" -d "$dir"
else
  chmod 333 "$dir"
  quelt_start -d "$dir"
fi
to_menu y
shown=$(editor_rows | sed -n 1p)
check_eq "unlisted directory: KORVANE.INI read" "$shown" "1 13 2"
edit_and_write
status=$(wait_exit)
check_eq "unlisted directory: F10 ends normally" "$status" 0
check "unlisted directory: the new file holds both lines" grep -q $'&A 5,5,45\r.*&C 15,15,79\r' <(tr -d '\n' <"$dir/KORVANE.INI")
outcome="status $status, item 1 shown as ${shown#1 }"
[ "$status" = 0 ] || outcome="$outcome, $(quelt_stderr | tr '\n' ' ')"
figure "real faults: directory searchable and writable, not readable ($who)" "$outcome"
chmod 755 "$dir"

# ----- KORVANE.INI a directory: absent to the reader, never replaced

dir=$(quelt_new_dir)
mkdir "$dir/KORVANE.INI"
echo kept >"$dir/KORVANE.INI/inside"
quelt_start -d "$dir"
to_menu y
check_eq "directory: the editor starts with the defaults" "$(editor_rows)" "$defaults"
edit_and_write
expect_stop "directory" "File already exists" "KORVANE.INI: a directory, not an ordinary file; not replaced"
check "directory: still a directory with its file" test -d "$dir/KORVANE.INI" -a "$(cat "$dir/KORVANE.INI/inside")" = kept
figure "real faults: KORVANE.INI a directory" "defaults shown; F10: $STOP_LINE; status 1; directory untouched"

# ----- KORVANE.INI a FIFO: absent, and nothing ever waits on it

dir=$(quelt_new_dir)
mkfifo "$dir/KORVANE.INI"
quelt_start -d "$dir"
to_menu y
check_eq "FIFO: the editor starts with the defaults" "$(editor_rows)" "$defaults"
edit_and_write
expect_stop "FIFO" "File already exists" "KORVANE.INI: a FIFO, not an ordinary file; not replaced"
check "FIFO: still a FIFO" test -p "$dir/KORVANE.INI"
figure "real faults: KORVANE.INI a FIFO" "no block; defaults shown; F10: $STOP_LINE; status 1; FIFO untouched"

# ----- KORVANE.INI a symbolic link (the user's own): read through; F10
# replaces its target, in the target's directory, and the link stays

dir=$(quelt_new_dir)
elsewhere=$(quelt_new_dir)
cp "$old_file" "$elsewhere/target.ini"
chmod 640 "$elsewhere/target.ini"
ln -s "$elsewhere/target.ini" "$dir/KORVANE.INI"
quelt_start -d "$dir"
to_menu y
check_eq "symbolic link: read through it" "$(editor_rows | sed -n 1p)" "1 13 2"
edit_and_write
status=$(wait_exit)
check_eq "symbolic link: F10 ends normally" "$status" 0
check_eq "symbolic link: the link stays" "$(readlink "$dir/KORVANE.INI")" "$elsewhere/target.ini"
check "symbolic link: the target is an ordinary file" test -f "$elsewhere/target.ini" -a ! -L "$elsewhere/target.ini"
check_eq "symbolic link: the target keeps its bits" "$(stat -c %a "$elsewhere/target.ini")" 640
check "symbolic link: the target holds both lines" grep -q $'&A 5,5,45\r.*&C 15,15,79\r' <(tr -d '\n' <"$elsewhere/target.ini")
check_eq "symbolic link: nothing else in either directory" "$(ls -A "$dir") | $(ls -A "$elsewhere")" "KORVANE.INI | target.ini"
placed="the link kept"
[ -L "$dir/KORVANE.INI" ] || placed="the link REPLACED"
figure "real faults: KORVANE.INI a symbolic link" "read through; F10: status $status, $placed; target $(grep -q '&C 15,15,79' "$elsewhere/target.ini" && echo "rewritten, mode $(stat -c %a "$elsewhere/target.ini")" || echo UNCHANGED)"

# ----- the file vanishes between the probe and the read

if can_strace; then
  tracer=$(strace_launcher)
  dir=$(with_old_file)
  log=$QUELT_TMP/vanish.log
  start_via "$tracer" -d "$dir" -e "FAULT_LOG=$log"
  to_menu y && send Escape
  check_eq "vanishing file: recording run" "$(wait_exit)" 0
  number=$(strace_calls "$log" | awk '$1 == "openat" && /"KORVANE.INI", O_RDONLY/ { print $2; exit }')
  if [ -z "$number" ]; then
    fail "vanishing file: the read's open was not recorded"
  else
    start_via "$tracer" -d "$dir" -e "FAULT_LOG=$log" -e "FAULT_INJECT=openat:error=ENOENT:when=$number"
    to_title && send x
    expect_stop "vanishing file" "File not found" "KORVANE.INI: No such file or directory"
    check "vanishing file: KORVANE.INI intact" cmp -s "$dir/KORVANE.INI" "$old_file"
    figure "real faults: file gone before the read (openat #$number ENOENT)" "$STOP_LINE; status 1; KORVANE.INI intact: $(cmp -s "$dir/KORVANE.INI" "$old_file" && echo yes || echo NO)"
  fi

  # ----- every read of the file would block (EAGAIN): waited for, then "Disk not Ready"

  dir=$(with_old_file)
  log=$QUELT_TMP/eagain.log
  start_via "$tracer" -d "$dir" -e "FAULT_LOG=$log" -e "FAULT_INJECT=read:error=EAGAIN"
  wait_for "Press any key" && send x
  started=$(date +%s%N)
  sleep 1
  reader=$(pgrep -P "$QUELT_PID" | head -n 1)
  ticks_before=$(awk '{ print $14 + $15 }' "/proc/$reader/stat" 2>/dev/null)
  sleep 1
  ticks_after=$(awk '{ print $14 + $15 }' "/proc/$reader/stat" 2>/dev/null)
  expect_stop "reads that would block" "Disk not Ready" "KORVANE.INI: Resource temporarily unavailable"
  took_ms=$((($(date +%s%N) - started) / 1000000))
  reads=$(grep -c '^[0-9]* *read(.*= -1 EAGAIN' "$log")
  busy=$((ticks_after - ticks_before))
  check "reads that would block: given up within 5 s (${took_ms} ms)" test "$took_ms" -lt 5000
  check "reads that would block: at most one try in 20 ms ($reads reads)" test "$reads" -le 160
  check "reads that would block: no busy wait ($busy clock ticks in 1 s)" test "${busy:-100}" -le 10
  check "reads that would block: KORVANE.INI intact" cmp -s "$dir/KORVANE.INI" "$old_file"
  figure "real faults: every read EAGAIN" "$STOP_LINE after ${took_ms} ms; $reads reads; $busy ticks of CPU in 1 s; status 1"
else
  skip "vanishing file: strace is missing or cannot trace here"
fi

# ----- a step after the exchange fails: the new file is in place, and the
# run says so

if can_strace; then
  tracer=$(strace_launcher)
  new_line=$'&C 15,15,79\r'
  in_place='KORVANE.INI is the new file: the new settings are in place'
  after_cases=(
    "yes|fsync|Disk Media Error|$in_place, but the directory could not be flushed to the disk (Input/output error), so a crash may still undo the change; the old file is kept as KORVANE.XNI|old"
    "yes|unlinkat|Disk Media Error|$in_place and flushed to the disk, but the old file could not be removed from KORVANE.XNI (Input/output error)|old"
    "no|fsync|Disk Media Error|$in_place, but the directory could not be flushed to the disk (Input/output error), so a crash may still undo the change|absent"
  )
  for case in "${after_cases[@]}"; do
    IFS='|' read -r with_old call message detail scratch <<<"$case"
    label="after the exchange, $call EIO (old file: $with_old)"
    seeded() {
      local dir
      dir=$(quelt_new_dir)
      [ "$with_old" = yes ] && cp "$old_file" "$dir/KORVANE.INI"
      echo "$dir"
    }
    # The recording run: the call's number after the one that placed the file.
    dir=$(seeded)
    log=$QUELT_TMP/after.log
    start_via "$tracer" -d "$dir" -e "FAULT_LOG=$log"
    to_menu y && edit_and_write
    check_eq "$label: recording run" "$(wait_exit)" 0
    number=$(strace_calls "$log" | awk -v call="$call" '
      $3 ~ /^renameat2\(/ && / = 0$/ { placed = 1; next }
      placed && $1 == call && (call != "unlinkat" || /"KORVANE\.XNI"/) { print $2; exit }')
    if [ -z "$number" ]; then
      fail "$label: no $call after the exchange was recorded"
      continue
    fi
    dir=$(seeded)
    start_via "$tracer" -d "$dir" -e "FAULT_LOG=$log" -e "FAULT_INJECT=$call:error=EIO:when=$number"
    to_menu y && edit_and_write
    expect_stop "$label" "$message" "$detail"
    check "$label: KORVANE.INI is the new file" grep -q "$new_line" "$dir/KORVANE.INI"
    case $scratch in
      old) check "$label: KORVANE.XNI is the old file" cmp -s "$dir/KORVANE.XNI" "$old_file" ;;
      absent) check "$label: no KORVANE.XNI" test ! -e "$dir/KORVANE.XNI" ;;
    esac
    wait_for "quelt-ended" && check "$label: standard output names the file written" \
      screen_has "quelt: wrote $(cd "$dir" && pwd -P)/KORVANE.INI"
    figure "real faults: $label" "$STOP_LINE; status 1; $(sed -n 2p <<<"$(quelt_stderr | grep -v '^strace: ')" | cut -c1-90)..."
    # The next F10 there ends normally, over the copy left behind.
    quelt_start -d "$dir"
    to_menu y && send F10
    check_eq "$label: the next F10" "$(wait_exit)" 0
    check "$label: then no KORVANE.XNI" test ! -e "$dir/KORVANE.XNI"
  done
else
  skip "after the exchange: strace is missing or cannot trace here"
fi
