# Crash points of F10: the whole write (F3 "15" Enter Enter, F10) is first
# recorded under strace, then run again once for every file-system call it
# made, killed with SIGKILL on entering that call. After each kill
# KORVANE.INI must be the complete old file (or still absent) up to the call
# that puts the new file in place, and the complete new file after it; a
# fresh run must start and end normally; a KORVANE.XNI left behind must give
# way to the next F10, and so must a lock file KORVANE.LCK left behind (the
# lock itself dies with the process). Four ways of writing: replacing a file by the
# exchange, creating one by the no-replace rename, and both again on a file
# system without renameat2 flags (its first renameat2 fails with EINVAL), so
# that the plain rename and the hard link take over.
source "$(dirname "$0")/../support/tmux_lib.sh"

needs "crash points" strace

tracer=$(strace_launcher)
old_file=$QUELT_TMP/old.ini
old_lines=$'KORVANE Start-up file created/revised 01-01-2020\r\n%E\r\n&A 7,7,31\r\n'
write_whole_record "$old_file" "$old_lines"
# Without renameat2 flags, as on a file system that lacks them: the first
# renameat2 (the exchange or the no-replace rename) fails.
no_flags="renameat2:error=EINVAL:when=1"

tried_total=0
damaged_total=0

# The program's state of a directory after a kill: old, new, absent or damaged.
file_state() {
  local file=$1/KORVANE.INI
  if [ ! -e "$file" ] && [ ! -L "$file" ]; then echo absent; return; fi
  if same_content "$file" "$old_file"; then echo old; return; fi
  if same_content "$file" "$new_file"; then echo new; return; fi
  echo damaged
}

seed() {
  local dir
  dir=$(quelt_new_dir)
  [ "$with_old" = yes ] && cp "$old_file" "$dir/KORVANE.INI"
  echo "$dir"
}

starts_with() { [ -n "$2" ] && [ "${1#"$2"}" != "$1" ]; }

# The injections for a kill at call N of NAME, on top of the scenario's own.
injections() {
  local name=$1 number=$2 base=$3
  if [ -n "$base" ] && [ "${base%%:*}" = "$name" ]; then
    # The same call both fails and is killed: the kill comes first.
    [ "$number" = 1 ] || { fail "cannot kill $name #$number while the first one fails"; return 1; }
    echo "$name:error=EINVAL:signal=SIGKILL:when=1"
    return
  fi
  echo "$base $name:signal=SIGKILL:when=$number"
}

# A fresh run in DIR: the editor shows FRAME as the command window frame's
# foreground (14 for the old file or none, 15 for the new one), Esc ends
# it with status 0 and leaves KORVANE.INI as it was.
fresh_run() {
  local label=$1 dir=$2 frame=$3 before="$QUELT_TMP/before"
  rm -f "$before"
  [ -e "$dir/KORVANE.INI" ] && cp "$dir/KORVANE.INI" "$before"
  quelt_start -d "$dir"
  to_menu y || { fail "$label: the fresh run did not reach the editor"; return 1; }
  check_eq "$label: fresh run shows the frame" "$(editor_rows | awk '$1 == 3 { print $2 }')" "$frame"
  send Escape
  check_eq "$label: fresh run ends with Esc" "$(wait_exit)" 0
  if [ -f "$before" ]; then
    check "$label: Esc left KORVANE.INI alone" cmp -s "$before" "$dir/KORVANE.INI"
  else
    check "$label: Esc wrote nothing" test ! -e "$dir/KORVANE.INI"
  fi
}

# F10 in DIR over a KORVANE.XNI left behind.
write_over_leftover() {
  local label=$1 dir=$2
  quelt_start -d "$dir"
  to_menu y && edit_and_write || { fail "$label: no F10 over the leftover"; return 1; }
  check_eq "$label: F10 over the leftover KORVANE.XNI" "$(wait_exit)" 0
  check "$label: then KORVANE.INI is the new file" same_content "$dir/KORVANE.INI" "$new_file"
  check "$label: and KORVANE.XNI is gone" test ! -e "$dir/KORVANE.XNI"
  check "$label: and KORVANE.LCK is gone" test ! -e "$dir/KORVANE.LCK"
}

run_scenario() {
  local scenario=$1 base=$3
  with_old=$2
  note "== $scenario"

  # The recording run: every traced call, and the new file for comparison.
  local dir log="$QUELT_TMP/$scenario.log"
  dir=$(seed)
  start_via "$tracer" -d "$dir" -e "FAULT_LOG=$log" -e "FAULT_INJECT=$base"
  to_menu y && edit_and_write || { fail "$scenario: the recording run did not get to F10"; return; }
  check_eq "$scenario: recording run ends normally" "$(wait_exit)" 0
  new_file="$QUELT_TMP/$scenario.new"
  cp "$dir/KORVANE.INI" "$new_file" || { fail "$scenario: no new file"; return; }
  check "$scenario: the new file holds the edit" grep -q $'&C 15,15,79\r' "$new_file"
  check_eq "$scenario: the new file is whole records" "$(($(stat -c %s "$new_file") % 128))" 0

  # The calls of the write: from the lock file's opening on.
  local calls
  calls=$(strace_calls "$log" | awk 'found || /^openat [0-9]+ openat\(.*"KORVANE\.LCK"/ { found = 1; print }')
  [ -n "$calls" ] || { fail "$scenario: no calls recorded after F10"; return; }
  note "calls of the write: $(awk '{ printf "%s%s#%s", sep, $1, $2; sep = " " }' <<<"$calls")"
  local swap
  # (The lock file's own naming, a linkat too, puts nothing in place.)
  swap=$(awk '$3 ~ /^(renameat2|renameat|linkat)\(/ && !/"KORVANE\.LCK"/ && / = 0$/ { print NR; exit }' <<<"$calls")
  [ -n "$swap" ] || { fail "$scenario: no call put the new file in place"; return; }

  local index=0 tried=0 damaged=0 leftovers=0 name number text
  while read -r name number text <&3; do
    index=$((index + 1))
    local label="$scenario, killed before $name #$number"
    local expected=new frame=15
    if [ "$index" -le "$swap" ]; then
      expected=$([ "$with_old" = yes ] && echo old || echo absent)
      frame=14
    fi
    dir=$(seed)
    local kill_log="$QUELT_TMP/$scenario.kill.log" injects
    injects=$(injections "$name" "$number" "$base") || continue
    start_via "$tracer" -d "$dir" -e "FAULT_LOG=$kill_log" -e "FAULT_INJECT=$injects"
    to_menu y && edit_and_write || { fail "$label: did not get to F10"; continue; }
    check_eq "$label: killed" "$(wait_exit)" 137
    tried=$((tried + 1))
    # The killed call shows only what it had on entry: a prefix of the call.
    local last planned
    last=$(call_text "$(strace_calls "$kill_log" | tail -n 1 | cut -d' ' -f3-)" | sed -E 's/ *<unfinished \.\.\.>\)?$//')
    planned=$(call_text "$text")
    check "$label: the kill hit that call ($last)" starts_with "$planned" "$last"

    local state
    state=$(file_state "$dir")
    if [ "$state" = damaged ] || { [ "$with_old" = yes ] && [ "$state" = absent ]; }; then
      damaged=$((damaged + 1))
    fi
    check_eq "$label: KORVANE.INI" "$state" "$expected"
    check_eq "$label: no other names" "$(cd "$dir" && ls -A | grep -vxE 'KORVANE\.(INI|XNI|LCK)' | tr '\n' ' ')" ""

    local leftover=no
    [ -e "$dir/KORVANE.XNI" ] || [ -e "$dir/KORVANE.LCK" ] && leftover=yes
    fresh_run "$label" "$dir" "$frame"
    if [ "$leftover" = yes ]; then
      leftovers=$((leftovers + 1))
      write_over_leftover "$label" "$dir"
    fi
  done 3<<<"$calls"

  figure "crash points: $scenario: tried" "$tried"
  figure "crash points: $scenario: KORVANE.XNI or KORVANE.LCK left behind, then cleared by F10" "$leftovers"
  figure "crash points: $scenario: KORVANE.INI damaged" "$damaged"
  tried_total=$((tried_total + tried))
  damaged_total=$((damaged_total + damaged))
}

run_scenario "replace by exchange" yes ""
run_scenario "create by no-replace rename" no ""
run_scenario "replace by plain rename" yes "$no_flags"
run_scenario "create by hard link" no "$no_flags"

figure "crash points: all: tried" "$tried_total"
figure "crash points: all: KORVANE.INI damaged" "$damaged_total"
check_eq "no crash point damaged KORVANE.INI" "$damaged_total" 0
