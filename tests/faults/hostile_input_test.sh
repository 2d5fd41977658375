# Hostile start-up files through the real program: 1 GB of NUL bytes (a
# sparse file), 1 GB of generated lines of mixed content, one line of 10 MB,
# a 10 MB number, random bytes, and thousands of random item lines. Each is
# read from the key at the title to the question (or the error stop); the
# time, the peak memory (VmHWM) and the outcome are recorded. Memory must
# stay near that of a run without a file, nothing may hang, and the values
# shown and written must be those the reader's rules give: later lines win,
# values outside 1..255 keep the value in force, lower-case letters and
# other lines are ignored, NULs are dropped, a line is read in pieces of at
# most 255 characters, a number too large for 16 bits stops the run with
# "Overflow".
source "$(dirname "$0")/../support/tmux_lib.sh"

gigabyte=$((1024 * 1024 * 1024))
ten_mb=$((10 * 1024 * 1024))
# Peak memory a file may add to that of a run without one.
memory_margin_kb=8192

# Starts the program in DIR and times the reading: from the key at the title
# until the question or the end of the run (at most LIMIT seconds). Sets
# OUTCOME (question or stop), SECONDS_TAKEN and PEAK_KB.
read_in() {
  local dir=$1 limit=$2 start end
  OUTCOME="" SECONDS_TAKEN="" PEAK_KB=""
  quelt_start -d "$dir"
  to_title || return 1
  start=$(date +%s%N)
  send x
  wait_until "the question or the end" "$limit" question_or_end || return 1
  end=$(date +%s%N)
  SECONDS_TAKEN=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }')
  if screen_has "$QUELT_QUESTION"; then
    OUTCOME=question
    PEAK_KB=$(peak_memory_kb)
  else
    OUTCOME=stop
  fi
}
question_or_end() { screen_has "$QUELT_QUESTION" || ! quelt_running; }

# At the question: on to the colour editor.
answer_colour() {
  send y
  wait_menu y
}

memory_bounded() { [ -n "$PEAK_KB" ] && [ "$PEAK_KB" -le $((baseline_kb + memory_margin_kb)) ]; }

# The editor's rows with some rows changed: "ITEM FORE BACK" lines.
rows_with() {
  local changes=$1
  awk -v changes="$changes" 'BEGIN { n = split(changes, c, ";"); for (i = 1; i <= n; i++) { split(c[i], f, " "); row[f[1]] = c[i] } }
    { print ($1 in row) ? row[$1] : $0 }' <<<"$defaults"
}

# A case that must reach the editor with ROWS shown and MODE, then end.
expect_editor() {
  local label=$1 rows=$2 mode=$3
  check_eq "$label: read to the question" "$OUTCOME" question || return 1
  check "$label: peak memory ${PEAK_KB} kB bounded (baseline ${baseline_kb} kB)" memory_bounded
  answer_colour || return 1
  check_eq "$label: values shown" "$(editor_rows)" "$rows"
  check_eq "$label: edit mode" "$(edit_mode)" "$mode"
  send Escape
  check_eq "$label: Esc" "$(wait_exit)" 0
}

report() { figure "hostile input: $1" "$2; read ${SECONDS_TAKEN:-?} s; peak ${PEAK_KB:-n/a} kB; $3"; }

# ----- the baseline: no start-up file

dir=$(quelt_new_dir)
read_in "$dir" 5
baseline_kb=$PEAK_KB
answer_colour
defaults=$(editor_rows)
send Escape
wait_exit >/dev/null
report "none (baseline)" "0 B" "defaults"

# ----- 1 GB of NUL bytes, sparse: NULs are dropped, one empty line

dir=$(quelt_new_dir)
truncate -s "$gigabyte" "$dir/KORVANE.INI"
read_in "$dir" 60
expect_editor "1 GB of NULs" "$defaults" INSERT
report "1 GB of NUL bytes (sparse)" "1 GiB" "$OUTCOME, defaults"
rm -f "$dir/KORVANE.INI"

# ----- 1 GB of generated lines: item lines, comments, lower case, values
# out of range, short lines; the lines after the last block win.

dir=$(quelt_new_dir)
available_kb=$(df -k --output=avail "$dir" | tail -n 1 | tr -d ' ')
if [ "$available_kb" -lt $((gigabyte / 1024 + 262144)) ]; then
  skip "1 GB of generated lines: only ${available_kb} kB free in $dir"
else
  block=$'&A 7,7,31\r\n&B 1,2,3\r\n; a comment line\r\n&c 9,9,9\r\n%C\r\n&D 0,256,-5\r\n&E 300, -1 ,256\r\n&F 1,2\r'
  lines_per_block=8
  blocks=$((gigabyte / (${#block} + 1)))
  start=$(date +%s%N)
  { yes "$block" | head -n $((blocks * lines_per_block)); printf '&A 5,5,45\r\n&B 112,112,100\r\n%%E\r\n'; } >"$dir/KORVANE.INI"
  made=$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.1f", ns / 1e9 }')
  size=$(stat -c %s "$dir/KORVANE.INI")
  mark=$QUELT_FAILURES
  read_in "$dir" 120
  # A: 45 = 13 on 2; B: 100 = 4 on 6; D and E only out of range; F sets
  # the other two kinds; c is lower case.
  expect_editor "1 GB of lines" "$(rows_with "1 13 2;2 4 6")" REPLACE
  report "1 GB of generated lines, last lines win" "$size B in $((blocks * lines_per_block + 3)) lines (made in $made s)" \
    "$OUTCOME, shown A=13/2 B=4/6 REPLACE: $([ "$QUELT_FAILURES" = "$mark" ] && echo as expected || echo WRONG)"
  rm -f "$dir/KORVANE.INI"
fi

# ----- one line of 10 MB, then an item line

dir=$(quelt_new_dir)
{ head -c "$ten_mb" /dev/zero | tr '\0' x; printf '\r\n&A 5,5,45\r\n'; } >"$dir/KORVANE.INI"
mark=$QUELT_FAILURES
read_in "$dir" 30
expect_editor "10 MB line" "$(rows_with "1 13 2")" INSERT
report "one line of 10 MB, then &A 5,5,45" "10 MiB" "$OUTCOME, A=13/2: $([ "$QUELT_FAILURES" = "$mark" ] && echo as expected || echo WRONG)"

# ----- a line of 10 MB cut into 255-character lines: after whole pieces of
# x, its last nine characters are a line of their own, an item line.

dir=$(quelt_new_dir)
pieces=$((ten_mb / 255))
{ head -c $((pieces * 255)) /dev/zero | tr '\0' x; printf '&A 5,5,45\r\n'; } >"$dir/KORVANE.INI"
mark=$QUELT_FAILURES
read_in "$dir" 30
expect_editor "10 MB line in pieces" "$(rows_with "1 13 2")" INSERT
report "a 10 MB line read in 255-character pieces, the last one &A 5,5,45" "$((pieces * 255 + 9)) B" \
  "$OUTCOME, A=13/2: $([ "$QUELT_FAILURES" = "$mark" ] && echo as expected || echo WRONG)"

# ----- a number of 10 MB: its first 255 characters already overflow

dir=$(quelt_new_dir)
{ printf '&A '; head -c "$ten_mb" /dev/zero | tr '\0' 9; printf '\r\n'; } >"$dir/KORVANE.INI"
read_in "$dir" 30
check_eq "10 MB number: stops" "$OUTCOME" stop
expect_stop "10 MB number" "Overflow" ""
report "a 10 MB number (&A 999...)" "10 MiB" "$STOP_LINE"

# ----- random bytes, with a fixed seed; once as they come (an early 1Ah
# ends the data) and once without any 1Ah. The rules allow two outcomes:
# the question, or "Overflow" for a field too large.

random_bytes() {
  openssl enc -aes-256-ctr -nosalt -pbkdf2 -pass pass:quelt-faults -in /dev/zero 2>/dev/null | head -c "$1"
}
if command -v openssl >/dev/null 2>&1; then
  for variant in "as generated" "without 1Ah"; do
    dir=$(quelt_new_dir)
    if [ "$variant" = "as generated" ]; then
      random_bytes $((4 * 1024 * 1024)) >"$dir/KORVANE.INI"
    else
      random_bytes $((5 * 1024 * 1024)) | tr -d '\032' | head -c $((4 * 1024 * 1024)) >"$dir/KORVANE.INI"
    fi
    read_in "$dir" 30
    label="random bytes, $variant"
    case $OUTCOME in
      question)
        check "$label: peak memory ${PEAK_KB} kB bounded" memory_bounded
        answer_colour && send Escape
        check_eq "$label: Esc" "$(wait_exit)" 0
        result="question"
        ;;
      stop)
        expect_stop "$label" "Overflow" ""
        result=$STOP_LINE
        ;;
      *) fail "$label: neither the question nor an end" ;;
    esac
    report "4 MiB random bytes, $variant (seeded)" "4 MiB" "$result"
  done
else
  skip "random bytes: openssl is not installed to make them from a seed"
fi

# ----- thousands of random item lines. The generator knows what each line
# it writes does, and so what the editor must show and F10 write: every item
# starts with values of 130..255 (none a built-in one), so every item is
# written back with all three values.

dir=$(quelt_new_dir)
expected=$QUELT_TMP/expected.lines
awk -v seed=7 -v lines=5000 -v expected="$expected" 'BEGIN {
  srand(seed)
  letters = "ABCDEFGH"
  split("0 256 -3 999 32767 -32768 -1", invalid, " ")
  printf "KORVANE Start-up file created/revised 01-01-2020\r\n"
  for (item = 1; item <= 8; item++) {
    line = "&" substr(letters, item, 1) " "
    for (kind = 1; kind <= 3; kind++) {
      value[item, kind] = 130 + int(rand() * 126)
      line = line value[item, kind] (kind < 3 ? "," : "")
    }
    printf "%s\r\n", line
  }
  for (n = 0; n < lines; n++) {
    r = rand()
    if (r < 0.04) { printf "%%E\r\n"; replace = 1; continue }
    if (r < 0.08) { printf "; comment %d\r\n", n; continue }
    if (r < 0.12) { printf "&%s 200,200,200\r\n", substr("abcdefghI@", 1 + int(rand() * 10), 1); continue }
    if (r < 0.14) { printf "%%C\r\n"; continue }
    item = 1 + int(rand() * 8)
    line = "&" substr(letters, item, 1) substr("  ", 1, int(rand() * 3))
    fields = 1 + int(rand() * 4)
    for (kind = 1; kind <= fields; kind++) {
      if (rand() < 0.75) v = 130 + int(rand() * 126); else v = invalid[1 + int(rand() * 7)]
      if (kind <= 3 && v >= 1 && v <= 255) value[item, kind] = v
      line = line (kind > 1 ? "," : "") substr("  ", 1, int(rand() * 3)) v substr("  ", 1, int(rand() * 2))
    }
    printf "%s\r\n", line
  }
  if (replace) print "%E" > expected
  print "%C" > expected
  for (item = 1; item <= 8; item++) {
    printf "&%s %d,%d,%d\n", substr(letters, item, 1), value[item, 1], value[item, 2], value[item, 3] > expected
    printf "%d %d %d\n", item, value[item, 3] % 16, int(value[item, 3] / 16) > (expected ".rows")
  }
  print (replace ? "REPLACE" : "INSERT") > (expected ".mode")
}' >"$dir/KORVANE.INI"
mark=$QUELT_FAILURES
count=$(wc -l <"$dir/KORVANE.INI")
size=$(stat -c %s "$dir/KORVANE.INI")
read_in "$dir" 30
check_eq "item lines: read to the question" "$OUTCOME" question
check "item lines: peak memory ${PEAK_KB} kB bounded" memory_bounded
answer_colour
check_eq "item lines: values shown" "$(editor_rows)" "$(cat "$expected.rows")"
check_eq "item lines: edit mode" "$(edit_mode)" "$(cat "$expected.mode")"
send F10
check_eq "item lines: F10" "$(wait_exit)" 0
check_eq "item lines: the file written" "$(tr -d '\032' <"$dir/KORVANE.INI" | tr -d '\r' | sed 1d)" "$(cat "$expected")"
report "$count random item lines" "$size B" \
  "shown and written back as the rules give: $([ "$QUELT_FAILURES" = "$mark" ] && echo yes || echo NO)"
