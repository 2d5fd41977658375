# A directory name given with -C that holds a newline and other bytes below
# 20h (a carriage return, a tab, ESC, 01h) cannot forge a line of its own:
# every error of --set and --get (a directory the user may not write, a
# start-up file the user may not read, a lock another process holds) comes
# as exactly its two lines, each after "quelt: ", with every such byte
# escaped inside its own line; --check in text and --set and --check in
# JSON the same (JSON: one line, the bytes escaped in its strings).
source "$(dirname "$0")/../support/tmux_lib.sh"

needs "forged lines" root setpriv jq
source "$(dirname "$0")/../support/other_users.sh"

user=4242
name=$'site\nquelt: Forged line\r\tx\e[31m\x01y'
base=$(dir_of 0 755)
dir=$base/$name
mkdir "$dir"

# lines_of TEXT: its lines, one a line, as a count.
lines_of() { printf '%s' "$1" | awk 'END { print NR }'; }

# told LABEL FILE: FILE holds exactly two lines, each starting "quelt: ", no
# byte below 20h but the line ends, and the first is the error stop's.
told() {
  local label=$1 text lines forged
  trial_begin "$label"
  text=$(cat "$2")
  lines=$(lines_of "$text")
  # A forged line: one that starts within the name, after its newline.
  forged=$(grep 'Forged line' <<<"$text" | grep -vc 'site')
  check_eq "$label: two lines ($(printf '%q' "$text"))" "$lines" 2
  check_eq "$label: no forged line" "$forged" 0
  check "$label: every line after the program's name" test "$(grep -vc '^quelt: ' <<<"$text")" -eq 0
  check "$label: no control byte" test "$(LC_ALL=C tr -d '\n' <"$2" | LC_ALL=C tr -d '\040-\176' | wc -c)" -eq 0
  check_contains "$label: the newline shown escaped" "$text" 'site\x0Aquelt: Forged line\x0D\x09x\x1B[31m\x01y'
  trial_end
  tally "$label" "forged lines: $label"
  note "$label: $lines lines, $forged forged"
}

# ----- a directory the user may not write

chown root "$dir"
chmod 755 "$dir"
as $user "$QUELT" -C "$dir" --display=multi --set A=15/1 </dev/null >/dev/null 2>"$QUELT_TMP/err"
told "--set, directory not writable" "$QUELT_TMP/err"
trial_begin json
as $user "$QUELT" -C "$dir" --display=multi --set A=15/1 --format=json </dev/null >"$QUELT_TMP/json" 2>/dev/null
check_eq "--set JSON, directory not writable: one line" "$(wc -l <"$QUELT_TMP/json")" 1
check "--set JSON: parses" jq -e . "$QUELT_TMP/json"
check_contains "--set JSON: the name whole in its string" "$(jq -r '.. | strings' "$QUELT_TMP/json" 2>&1)" "$dir/"
trial_end

# ----- a start-up file the user may not read

printf 'KORVANE Start-up file created/revised 01-01-2020\r\n\032' >"$dir/KORVANE.INI"
chmod 600 "$dir/KORVANE.INI"
chmod 777 "$dir"
as $user "$QUELT" -C "$dir" --display=multi --get A </dev/null >/dev/null 2>"$QUELT_TMP/err"
told "--get, file unreadable" "$QUELT_TMP/err"
as $user "$QUELT" -C "$dir" --display=multi --set A=15/1 </dev/null >/dev/null 2>"$QUELT_TMP/err"
told "--set, file unreadable" "$QUELT_TMP/err"
trial_begin check
as $user "$QUELT" --check "$dir/KORVANE.INI" </dev/null >"$QUELT_TMP/out" 2>"$QUELT_TMP/err"
check_eq "--check, file unreadable: no forged line" "$(cat "$QUELT_TMP/out" "$QUELT_TMP/err" | grep 'Forged line' |
  grep -vc 'site')" 0
trial_end
tally check "forged lines: --check, file unreadable"
trial_begin json
as $user "$QUELT" --check "$dir/KORVANE.INI" --format=json </dev/null >"$QUELT_TMP/json" 2>/dev/null
check "--check JSON, file unreadable: parses" jq -e . "$QUELT_TMP/json"
check_eq "--check JSON: one line" "$(wc -l <"$QUELT_TMP/json")" 1
trial_end
tally json "forged lines: JSON of --set and --check"

# ----- a lock another process holds (the program waits for it, then gives up)

chmod 644 "$dir/KORVANE.INI"
: >"$dir/KORVANE.LCK"
exec {lock}<"$dir/KORVANE.LCK"
flock -x "$lock"
"$QUELT" -C "$dir" --display=multi --set A=15/1 </dev/null >/dev/null 2>"$QUELT_TMP/err"
exec {lock}<&-
told "--set, lock held" "$QUELT_TMP/err"
