# quelt --set racing another writer in one directory: two --set commands
# started together many times, one held up by strace inside its write while
# the other starts, --set against an interactive F10 in both orders, and a
# --set ended by a signal in its write.
# KORVANE.INI is sampled all the while: only ever a whole file. A writer
# either puts its file in place (exit 0) or stops with "File already exists"
# and the reason (the file changed since it was read, or appeared since);
# one that read the other's file says so in its change line.
source "$(dirname "$0")/../support/tmux_lib.sh"
source "$(dirname "$0")/samples.sh"

trials=20
old_file=$QUELT_TMP/old.ini
write_whole_record "$old_file" $'KORVANE Start-up file created/revised 01-01-2020\r\n%E\r\n&A 7,7,31\r\n'

# set_in DIR NAME [LAUNCHER]: a --set with NAME's frame, no terminal, in the
# background; its output in $QUELT_TMP/NAME.out and .err, its status in .status.
# wait_sets waits for those started so far (not for the sampler).
SET_PIDS=()
wait_sets() {
  wait "${SET_PIDS[@]}"
  SET_PIDS=()
}
set_in() {
  local dir=$1 name=$2 value
  value=$([ "$name" = a ] && echo 15/4 || echo 12/4)
  (
    cd "$dir" || exit 1
    env -i setsid "${3:-$QUELT}" -C "$dir" --display=multi --set "C=$value" </dev/null \
      >"$QUELT_TMP/$name.out" 2>"$QUELT_TMP/$name.err"
    echo $? >"$QUELT_TMP/$name.status"
  ) &
  SET_PIDS+=($!)
}
status() { cat "$QUELT_TMP/$1.status"; }
said() { cat "$QUELT_TMP/$1.out"; }
errors() { grep -v '^strace: ' "$QUELT_TMP/$1.err"; }

# The loser of a race: "File already exists" with the reason (after the
# program's name when it is a --set), its settings complete in KORVANE.XNI,
# no lock file left.
lost() {
  local label=$1 dir=$2 loser=$3 lines=$4 detail=$5
  check "$label: the loser's stop" grep -qE '^(quelt: )?File already exists at address [0-9A-F]{4}:[0-9A-F]{4}$' <<<"$lines"
  # A --set names the files by the path -C gave.
  check_contains "$label: the loser's reason" "$(sed -n 2p <<<"$lines" | sed -e 's/^quelt: //' -e "s|$dir/||g")" "$detail"
  if grep -q '^quelt: ' <<<"$lines"; then
    check_contains "$label: the --set loser names its directory" "$(sed -n 2p <<<"$lines")" "quelt: $dir/KORVANE.INI"
  fi
  check_eq "$label: KORVANE.XNI holds the loser's settings" "$(whose "$dir/KORVANE.XNI")" "$loser"
  local size
  size=$(stat -c %s "$dir/KORVANE.XNI" 2>/dev/null) || size=missing
  check "$label: and it is whole ($size bytes)" test "$size" != missing -a "$((${size/missing/1} % 128))" = 0
  check "$label: no lock file left" test ! -e "$dir/KORVANE.LCK"
}

# ----- two --set commands started together

for with_old in yes no; do
  one_won=0 both=0 other=0
  for trial in $(seq "$trials"); do
    label="--set and --set together (old file: $with_old) #$trial"
    dir=$(quelt_new_dir)
    [ "$with_old" = yes ] && cp "$old_file" "$dir/KORVANE.INI"
    rm -f "$QUELT_TMP"/[ab].status
    start_sampler "$dir" "$with_old"
    set_in "$dir" a
    set_in "$dir" b
    wait_sets
    check "$label: KORVANE.INI sampled whole throughout" stop_sampler
    placed=$(whose "$dir/KORVANE.INI")
    case "$(status a) $(status b)" in
      "0 1" | "1 0")
        winner=$([ "$(status a)" = 0 ] && echo a || echo b)
        loser=$([ "$winner" = a ] && echo b || echo a)
        check_eq "$label: the winner's file is in place" "$placed" "$winner"
        detail="KORVANE.INI: changed since it was read; the new settings are in KORVANE.XNI"
        [ "$with_old" = yes ] || detail="KORVANE.INI: another file appeared since the start; not replaced"
        lost "$label" "$dir" "$loser" "$(errors "$loser")" "$detail"
        one_won=$((one_won + 1))
        ;;
      "0 0")
        # One after the other: the later one read the earlier one's file.
        later=$placed
        earlier=$([ "$later" = a ] && echo b || echo a)
        from=$([ "$earlier" = a ] && echo "79 15/4" || echo "76 12/4")
        to=$([ "$later" = a ] && echo "79 15/4" || echo "76 12/4")
        check_eq "$label: the later one started from the earlier one's file" "$(said "$later")" \
          "C multi-colour ${from% *} -> ${to% *} (${from#* } -> ${to#* })"
        check "$label: no scratch or lock file left" test ! -e "$dir/KORVANE.XNI" -a ! -e "$dir/KORVANE.LCK"
        both=$((both + 1))
        ;;
      *)
        fail "$label: statuses $(status a) and $(status b): $(errors a) $(errors b)"
        other=$((other + 1))
        ;;
    esac
  done
  figure "set race: --set and --set together, old file $with_old: one refused / one after the other / other" \
    "$one_won / $both / $other of $trials"
done

# ----- --set against an interactive F10

# The run at the colour editor's menu with item 3's foreground 15 (a's frame).
to_menu_a() {
  wait_for "Press any key" && send x y && wait_for "Enter PF# or <esc>:" || return 1
  send F3 1 5 Enter Enter
  wait_for "Cmd window: frame         15"
}

# A --set while the editor is open, then F10: the file the editor read is
# gone, so F10 replaces nothing.
dir=$(quelt_new_dir)
cp "$old_file" "$dir/KORVANE.INI"
rm -f "$QUELT_TMP"/b.status
quelt_start -d "$dir"
if to_menu_a; then
  set_in "$dir" b
  wait_sets
  check_eq "--set while the editor is open: status" "$(status b)" 0
  send F10
  expect_stop "--set while the editor is open, then F10" "File already exists" \
    "KORVANE.INI: changed since it was read; the new settings are in KORVANE.XNI"
  check_eq "--set while the editor is open: --set's file stays" "$(whose "$dir/KORVANE.INI")" b
else
  fail "--set while the editor is open: no menu"
fi

# ----- held up by strace: one writer inside its write while the other starts

slowed_races() {
  # Every write to KORVANE.XNI held up for 0.8 s.
  slow=$(make_launcher slow \
    'export PATH=/usr/local/bin:/usr/bin:/bin' \
    'here=$(pwd -P)' \
    'exec strace -f -qq -o /dev/null -P KORVANE.XNI -P "$here/KORVANE.XNI" -e inject=write:delay_enter=800000 -- "$REAL" "$@"')
  xni_made() { [ -e "$1/KORVANE.XNI" ]; }

  # One --set held up inside its write while the other starts.
  dir=$(quelt_new_dir)
  cp "$old_file" "$dir/KORVANE.INI"
  rm -f "$QUELT_TMP"/[ab].status
  start_sampler "$dir" yes
  set_in "$dir" a "$slow"
  wait_until "a's KORVANE.XNI" 5 xni_made "$dir"
  set_in "$dir" b
  wait_sets
  check "held-up --set: KORVANE.INI sampled whole throughout" stop_sampler
  check_eq "held-up --set: statuses" "$(status a) $(status b)" "0 1"
  check_eq "held-up --set: its file is in place" "$(whose "$dir/KORVANE.INI")" a
  check_eq "held-up --set: it says what it changed" "$(said a)" "C multi-colour 78 -> 79 (14/4 -> 15/4)"
  lost "held-up --set" "$dir" b "$(errors b)" "KORVANE.INI: changed since it was read; the new settings are in KORVANE.XNI"
  figure "set race: a --set held up 0.8 s in its write, another started" "the held-up one won; the other: $(errors b | sed -n 1p)"

  # F10 held up inside its write; --set starts while it writes.
  dir=$(quelt_new_dir)
  cp "$old_file" "$dir/KORVANE.INI"
  rm -f "$QUELT_TMP"/b.status
  start_via "$slow" -d "$dir"
  if to_menu_a; then
    start_sampler "$dir" yes
    send F10
    wait_until "F10's KORVANE.XNI" 5 xni_made "$dir"
    set_in "$dir" b
    wait_sets
    check_eq "F10 held up, --set meanwhile: F10's status" "$(wait_exit 10)" 0
    check "F10 held up, --set meanwhile: KORVANE.INI sampled whole throughout" stop_sampler
    check_eq "F10 held up, --set meanwhile: --set's status" "$(status b)" 1
    check_eq "F10 held up, --set meanwhile: F10's file is in place" "$(whose "$dir/KORVANE.INI")" a
    lost "F10 held up, --set meanwhile" "$dir" b "$(errors b)" \
      "KORVANE.INI: changed since it was read; the new settings are in KORVANE.XNI"
    figure "set race: F10 held up 0.8 s in its write, --set meanwhile" "F10 won; --set: $(errors b | sed -n 1p)"
  else
    fail "F10 held up: no menu"
  fi

  # --set held up inside its write; F10 pressed while it writes.
  dir=$(quelt_new_dir)
  cp "$old_file" "$dir/KORVANE.INI"
  rm -f "$QUELT_TMP"/b.status
  quelt_start -d "$dir"
  if to_menu_a; then
    start_sampler "$dir" yes
    set_in "$dir" b "$slow"
    wait_until "--set's KORVANE.XNI" 5 xni_made "$dir"
    send F10
    wait_sets
    expect_stop "--set held up, F10 meanwhile" "File already exists" \
      "KORVANE.INI: changed since it was read; the new settings are in KORVANE.XNI"
    check "--set held up, F10 meanwhile: KORVANE.INI sampled whole throughout" stop_sampler
    check_eq "--set held up, F10 meanwhile: --set's status" "$(status b)" 0
    check_eq "--set held up, F10 meanwhile: --set's file is in place" "$(whose "$dir/KORVANE.INI")" b
    check_eq "--set held up, F10 meanwhile: F10's settings kept in KORVANE.XNI" "$(whose "$dir/KORVANE.XNI")" a
    figure "set race: --set held up 0.8 s in its write, F10 meanwhile" "--set won; F10: $STOP_LINE"
  else
    fail "--set held up: no menu"
  fi

  # A --set ended by SIGTERM inside its held-up write: the old file stays,
  # and the signal takes the unfinished KORVANE.XNI and the lock file away.
  ended=$(make_launcher ended \
    'export PATH=/usr/local/bin:/usr/bin:/bin' \
    'here=$(pwd -P)' \
    'exec strace -f -qq -o /dev/null -P KORVANE.XNI -P "$here/KORVANE.XNI" -e inject=write:delay_enter=800000 -- timeout --preserve-status -s TERM 0.4 "$REAL" "$@"')
  dir=$(quelt_new_dir)
  cp "$old_file" "$dir/KORVANE.INI"
  rm -f "$QUELT_TMP"/b.status
  set_in "$dir" b "$ended"
  wait_sets
  check_eq "--set ended by SIGTERM in its write: status" "$(status b)" 143
  check_eq "--set ended by SIGTERM in its write: the old file stays" "$(whose "$dir/KORVANE.INI")" old
  check_eq "--set ended by SIGTERM in its write: nothing else left" "$(ls "$dir")" KORVANE.INI
}

if can_strace; then
  slowed_races
else
  skip "the held-up writers: strace is missing or cannot trace here"
fi

figure "set race: all samples of KORVANE.INI / bad" "$SAMPLES / $BAD_SAMPLES"
check_eq "no bad sample of KORVANE.INI" "$BAD_SAMPLES" 0
