# Two copies of the program pressing F10 together in one directory, both
# having read the same KORVANE.INI (or both having found none), many times;
# then the slowed interleavings: one copy held up by strace for 0.8 s in its
# write, its fsync or its exchange, and the other pressing F10 once strace's
# log shows the first inside that call (so the order is seen, not timed); and a lock
# held past the 10 s a writer waits. KORVANE.INI is sampled all the while:
# it is never missing (once it exists), empty or partial, and only ever the
# old file or one copy's new file. Exactly one copy ends with 0, and its file
# is the one in place; the other stops with "File already exists" (the file
# changed since it was read, or appeared since start), its settings complete
# in KORVANE.XNI; the lock file is gone.
source "$(dirname "$0")/../support/tmux_lib.sh"
source "$(dirname "$0")/samples.sh"

trials=12
old_file=$QUELT_TMP/old.ini
old_lines=$'KORVANE Start-up file created/revised 01-01-2020\r\n%E\r\n&A 7,7,31\r\n'
write_whole_record "$old_file" "$old_lines"

# ----- several runs at once: quelt_start ends the run it knows of, so each
# run's globals are kept under a name and the current ones forgotten.

start_run() {
  local name=$1
  shift
  QUELT_SOCKET=""
  quelt_start "$@"
  printf -v "${name}_socket" %s "$QUELT_SOCKET"
  printf -v "${name}_meta" %s "$QUELT_META"
  printf -v "${name}_pid" %s "$QUELT_PID"
}
use_run() {
  local socket="${1}_socket" meta="${1}_meta" pid="${1}_pid"
  QUELT_SOCKET=${!socket} QUELT_META=${!meta} QUELT_PID=${!pid}
}
# The run at the menu with item 3's foreground set to FORE (a two-digit number).
to_menu_with() {
  local fore=$1
  wait_for "Press any key" && send x y && wait_for "Enter PF# or <esc>:" || return 1
  send F3 "${fore:0:1}" "${fore:1:1}" Enter Enter
  wait_for "Cmd window: frame         $fore"
}
status_of() { use_run "$1"; wait_exit 15; }
stderr_of() { use_run "$1"; quelt_stderr | grep -v '^strace: '; }

# The end of a race in DIR: one winner whose file is in place, a loser that
# says why and keeps its settings in KORVANE.XNI. Sets OUTCOME.
judge() {
  local label=$1 dir=$2 with_old=$3 status_a=$4 status_b=$5 winner loser detail
  local placed
  placed=$(whose "$dir/KORVANE.INI")
  if [ "$status_a" = 0 ] && [ "$status_b" = 1 ]; then winner=a loser=b
  elif [ "$status_a" = 1 ] && [ "$status_b" = 0 ]; then winner=b loser=a
  else
    fail "$label: statuses $status_a and $status_b"
    OUTCOME="statuses $status_a/$status_b"
    return
  fi
  check_eq "$label: the winner's file is in place" "$placed" "$winner"
  check_eq "$label: KORVANE.XNI holds the loser's settings" "$(whose "$dir/KORVANE.XNI")" "$loser"
  check "$label: and it is complete" test "$(($(stat -c %s "$dir/KORVANE.XNI") % 128))" = 0
  check "$label: no lock file left" test ! -e "$dir/KORVANE.LCK"
  detail="KORVANE.INI: changed since it was read; the new settings are in KORVANE.XNI"
  [ "$with_old" = yes ] || detail="KORVANE.INI: another file appeared since the start; not replaced"
  local lines
  lines=$(stderr_of "$loser")
  check "$label: the loser's stop" grep -qE '^File already exists at address [0-9A-F]{4}:[0-9A-F]{4}$' <<<"$lines"
  check_contains "$label: the loser's reason" "$(sed -n 2p <<<"$lines")" "$detail"
  OUTCOME="$winner won"
}

# ----- F10 together, many times

for with_old in yes no; do
  won_a=0 won_b=0 other=0 bad_before=$BAD_SAMPLES samples_before=$SAMPLES
  for trial in $(seq "$trials"); do
    label="together (old file: $with_old) #$trial"
    dir=$(quelt_new_dir)
    [ "$with_old" = yes ] && cp "$old_file" "$dir/KORVANE.INI"
    start_run a -d "$dir"
    to_menu_with 15 || { fail "$label: a did not get to the menu"; continue; }
    start_run b -d "$dir"
    to_menu_with 12 || { fail "$label: b did not get to the menu"; continue; }
    start_sampler "$dir" "$with_old"
    (use_run a && send F10) & (use_run b && send F10) & wait %2 %3 2>/dev/null
    status_a=$(status_of a) status_b=$(status_of b)
    check "$label: KORVANE.INI sampled whole throughout" stop_sampler
    judge "$label" "$dir" "$with_old" "$status_a" "$status_b"
    case $OUTCOME in
      "a won") won_a=$((won_a + 1)) ;;
      "b won") won_b=$((won_b + 1)) ;;
      *) other=$((other + 1)) ;;
    esac
  done
  figure "two writers: F10 together, old file $with_old: trials" "$trials"
  figure "two writers: F10 together, old file $with_old: first copy won / second won / other" "$won_a / $won_b / $other"
  figure "two writers: F10 together, old file $with_old: bad samples of KORVANE.INI" \
    "$((BAD_SAMPLES - bad_before)) of $((SAMPLES - samples_before))"
done

# ----- slowed interleavings: the held-up copy presses F10 first, the other
# as soon as the first is inside its slowed call. strace logs a call when it
# enters it, before the delay, so a logged call without its result is one the
# copy is held in (and it holds the lock by then).

if command -v strace >/dev/null 2>&1 && strace -f -qq -o /dev/null true 2>/dev/null; then
  slow=$(make_launcher slow \
    'here=$(pwd -P)' \
    'exec strace -f -qq -o "$SLOW_LOG" -P KORVANE.XNI -P KORVANE.INI -P "$here/KORVANE.XNI" -e "trace=$SLOW_CALL" -e "inject=$SLOW_CALL:delay_enter=800000" -- "$REAL"')
  # entered LOG CALL: the copy has entered CALL (and so holds the lock);
  # returned LOG CALL: that first CALL has returned already.
  entered() { grep -qE "^[0-9]+ +$2\(" "$1" 2>/dev/null; }
  returned() { grep -m 1 -E "^[0-9]+ +$2\(" "$1" 2>/dev/null | grep -q ' = '; }
  for call in write fsync renameat2; do
    for slowed in a b; do
      label="$slowed held up in $call"
      other_run=$([ "$slowed" = a ] && echo b || echo a)
      dir=$(quelt_new_dir)
      cp "$old_file" "$dir/KORVANE.INI"
      slow_log=$QUELT_TMP/slow-$call-$slowed.log
      QUELT_SOCKET=""
      if [ "$slowed" = a ]; then
        start_via "$slow" -d "$dir" -e "SLOW_CALL=$call" -e "SLOW_LOG=$slow_log"
        a_socket=$QUELT_SOCKET a_meta=$QUELT_META a_pid=$QUELT_PID
        to_menu_with 15 || { fail "$label: no menu"; continue; }
        start_run b -d "$dir"
        to_menu_with 12 || { fail "$label: no menu"; continue; }
      else
        start_run a -d "$dir"
        to_menu_with 15 || { fail "$label: no menu"; continue; }
        QUELT_SOCKET=""
        start_via "$slow" -d "$dir" -e "SLOW_CALL=$call" -e "SLOW_LOG=$slow_log"
        b_socket=$QUELT_SOCKET b_meta=$QUELT_META b_pid=$QUELT_PID
        to_menu_with 12 || { fail "$label: no menu"; continue; }
      fi
      start_sampler "$dir" yes
      use_run "$slowed" && send F10
      wait_until "$label: the first copy in its $call" 5 entered "$slow_log" "$call" || { stop_sampler; continue; }
      inside=yes
      returned "$slow_log" "$call" && inside="no, it had returned"
      use_run "$other_run" && send F10
      status_a=$(status_of a) status_b=$(status_of b)
      check "$label: KORVANE.INI sampled whole throughout" stop_sampler
      judge "$label" "$dir" yes "$status_a" "$status_b"
      check_eq "$label: the held-up copy, first to press, won" "$OUTCOME" "$slowed won"
      figure "two writers: $label for 0.8 s, the other pressing F10 meanwhile" \
        "$OUTCOME; the other: $(stderr_of "$other_run" | sed -n 1p); pressed while held: $inside"
    done
  done
else
  skip "slowed interleavings: strace is missing or cannot trace here"
fi

# ----- a lock held past the writer's patience

if command -v flock >/dev/null 2>&1; then
  dir=$(quelt_new_dir)
  cp "$old_file" "$dir/KORVANE.INI"
  : >"$dir/KORVANE.LCK"
  flock "$dir/KORVANE.LCK" sleep 14 &
  holder=$!
  start_run a -d "$dir"
  if to_menu_with 15; then
    started=$(date +%s%N)
    send F10
    check_eq "lock held: status" "$(wait_exit 13)" 1
    waited=$((($(date +%s%N) - started) / 1000000))
    lines=$(quelt_stderr)
    check "lock held: the stop" grep -qE '^File already open at address [0-9A-F]{4}:[0-9A-F]{4}$' <<<"$lines"
    check_contains "lock held: the reason" "$(sed -n 2p <<<"$lines")" \
      "KORVANE.LCK: held by another process: see lslocks; gave up waiting after 10 s"
    check "lock held: waited 10 s (${waited} ms)" test "$waited" -ge 10000 -a "$waited" -lt 12500
    check "lock held: KORVANE.INI untouched" cmp -s "$dir/KORVANE.INI" "$old_file"
    check "lock held: no KORVANE.XNI made" test ! -e "$dir/KORVANE.XNI"
    figure "two writers: the lock held by another for 14 s" "$(sed -n 1p <<<"$lines") after $waited ms; KORVANE.INI untouched"
  else
    fail "lock held: no menu"
  fi
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
else
  skip "lock held: flock(1) is not installed"
fi

figure "two writers: all samples of KORVANE.INI / bad" "$SAMPLES / $BAD_SAMPLES"
check_eq "no bad sample of KORVANE.INI" "$BAD_SAMPLES" 0
