# No stop leaves a file in the directory that no message names. F10 after
# the old file was made read-only, renamed away, replaced by another file or
# by a FIFO: the run stops, KORVANE.XNI holds the new settings and the
# message says so and names it (a FIFO is "not an ordinary file"). --set
# under `ulimit -n 6`, and --set with strace failing the new file's
# permission bits (the metadata copy), the look at KORVANE.XNI or at
# KORVANE.INI before the exchange, and the exchange itself: a scratch file
# that is not complete is gone, a complete one is named; the lock file is
# always gone.
source "$(dirname "$0")/../support/tmux_lib.sh"

needs "unnamed files" strace

old_file=$QUELT_TMP/old.ini
printf 'KORVANE Start-up file created/revised 01-01-2020\r\n&A 5,5,45\r\n\032' >"$old_file"

with_old_file() {
  local dir
  dir=$(quelt_new_dir)
  cp "$old_file" "$dir/KORVANE.INI"
  echo "$dir"
}
names_in() { ls -A "$1" | tr '\n' ' ' | sed 's/ $//'; }

# unnamed DIR MESSAGES: the files DIR holds that the program made and the
# messages do not tell of; empty when none. A KORVANE.XNI left must be told
# as what it holds (the new settings, or the old file kept); no lock file
# may be left at all.
unnamed() {
  local dir=$1 messages=$2 left=""
  if [ -e "$dir/KORVANE.XNI" ]; then
    case $messages in
      *"the new settings are in "*KORVANE.XNI* | *"the old file is kept as "*KORVANE.XNI*) ;;
      *) left=KORVANE.XNI ;;
    esac
  fi
  [ -e "$dir/KORVANE.LCK" ] && left="$left KORVANE.LCK"
  echo "${left# }"
}

# ----- F10 after the old file was changed under the program

# f10_after LABEL MESSAGE DETAIL COMMAND...: the edit, then COMMAND in the
# directory, then F10.
f10_after() {
  local label=$1 message=$2 detail=$3 dir left
  shift 3
  dir=$(with_old_file)
  trial_begin "$label"
  quelt_start -d "$dir"
  if to_menu y && send F3 1 5 Enter Enter && wait_for "Cmd window: frame         15"; then
    (cd "$dir" && "$@")
    send F10
    expect_stop "$label" "$message" "$detail"
    check_contains "$label: the new settings named" "$(quelt_stderr)" "the new settings are in KORVANE.XNI"
    check "$label: KORVANE.XNI holds them" grep -q '&C 15,15,' "$dir/KORVANE.XNI"
  else
    fail "$label: no edit"
  fi
  left=$(unnamed "$dir" "$(quelt_stderr)")
  check_eq "$label: no file unnamed" "$left" ""
  trial_end
  tally "$label" "unnamed files: F10 after $label"
  note "$label: $(quelt_stderr | sed -n 2p); unnamed: '$left'"
}

make_read_only() { chmod a-w KORVANE.INI; }
rename_away() { mv KORVANE.INI ../away.ini; }
replace_file() { printf 'KORVANE Start-up file created/revised 02-02-2020\r\n\032' >other && mv other KORVANE.INI; }
put_fifo() { rm KORVANE.INI && mkfifo KORVANE.INI; }

# Root writes a read-only file too, but not on F10: the bits alone decide.
f10_after "the old file was made read-only" "File already exists" "KORVANE.INI: read-only" make_read_only
f10_after "the old file was renamed away" "File not found" "KORVANE.INI: No such file or directory" rename_away
f10_after "the old file was replaced" "File already exists" "KORVANE.INI: changed since it was read" replace_file
f10_after "a FIFO was put in its place" "File not found" "KORVANE.INI: a FIFO, not an ordinary file" put_fifo

# ----- --set: too few descriptors, and strace faults in the write

# set_in DIR [COMMAND...]: --set A=15/1 in DIR, through COMMAND (which ends
# with the program) when given; SET_STATUS, SET_ERR.
set_in() {
  local dir=$1
  shift
  [ $# -gt 0 ] || set -- "$QUELT"
  "$@" -C "$dir" --display=multi --set A=15/1 </dev/null >"$QUELT_TMP/set.out" 2>"$QUELT_TMP/set.err"
  SET_STATUS=$?
  SET_ERR=$(grep -v '^strace: ' "$QUELT_TMP/set.err")
}

# set_stops LABEL DIR: the --set stopped (status 1) and left no file unnamed.
# Each is one trial of LABEL, begun by the caller.
set_stops() {
  local label=$1 dir=$2 left
  check_eq "$label: status ($(tr '\n' ' ' <<<"$SET_ERR"))" "$SET_STATUS" 1
  check "$label: KORVANE.INI intact" cmp -s "$dir/KORVANE.INI" "$old_file"
  left=$(unnamed "$dir" "$SET_ERR")
  check_eq "$label: no file unnamed" "$left" ""
  check "$label: no lock file left" test ! -e "$dir/KORVANE.LCK"
  trial_end
  tally "$label" "unnamed files: --set, $label"
  note "$label: $(tr '\n' ' ' <<<"$SET_ERR"); left: '$(names_in "$dir" | sed 's/KORVANE.INI *//')'; unnamed: '$left'"
}

few_descriptors() { bash -c 'ulimit -n 6 && exec "$@"' sh "$@"; }
dir=$(with_old_file)
trial_begin "ulimit -n 6"
set_in "$dir" few_descriptors "$QUELT"
check "ulimit -n 6: no KORVANE.XNI left (it was not complete)" test ! -e "$dir/KORVANE.XNI"
set_stops "ulimit -n 6" "$dir"

# traced DIR [STRACE OPTION...]: --set A=15/1 in DIR under strace, tracing the
# calls on the two files (by name, and by descriptor with -y), into
# $QUELT_TMP/trace.log; SET_STATUS, SET_ERR.
traced() {
  local dir=$1
  shift
  set_in "$dir" strace -f -qq -y -o "$QUELT_TMP/trace.log" -P "$dir/KORVANE.INI" -P "$dir/KORVANE.XNI" \
    -P KORVANE.INI -P KORVANE.XNI "$@" -- "$QUELT"
}

# The WHICH (first, last) call of NAME on FILE that a run failing nothing
# makes before its exchange (the exchange itself included), counted as
# inject's when=N counts the traced calls.
nth_before_exchange() {
  local name=$1 file=$2 which=$3
  traced "$(with_old_file)"
  strace_calls "$QUELT_TMP/trace.log" | awk -v name="$name" -v file="$file" -v which="$which" '
    $1 == name && index($0, file) { n = $2; if (which == "first") { print n; exit } }
    $3 ~ /^renameat2\(/ { if (n) print n; exit }'
}

# strace_set LABEL FILE NAME WHICH ERROR: --set with that call failing.
strace_set() {
  local label=$1 file=$2 name=$3 which=$4 error=$5 n dir
  n=$(nth_before_exchange "$name" "$file" "$which")
  [ -n "$n" ] || { fail "$label: no $name on $file before the exchange"; return; }
  dir=$(with_old_file)
  trial_begin "$label"
  traced "$dir" -e "inject=$name:error=$error:when=$n"
  set_stops "$label" "$dir"
}

strace_set "the metadata copy fails (fchmod EIO)" KORVANE.XNI fchmod first EIO
strace_set "the look at KORVANE.XNI before the exchange fails (EIO)" KORVANE.XNI newfstatat last EIO
strace_set "the look at KORVANE.INI before the exchange fails (EIO)" KORVANE.INI newfstatat last EIO
strace_set "the exchange fails (renameat2 EIO)" KORVANE.INI renameat2 first EIO
