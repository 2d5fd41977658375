# Hostile start-up files through the real program: files past the 1 MiB a
# start-up file may have (a sparse file of 4 GiB, one that grows while it is
# read), and at that size 1 MiB of NUL bytes (a sparse file), of generated
# lines of mixed content, one long line, a long number, random bytes, and
# thousands of random item lines. Each is read from the key at the title to
# the question (or the error stop); the time, the peak memory (VmHWM) and the
# outcome are recorded. Memory must stay near that of a run without a file,
# nothing may hang, a file too large must stop the run at once with nothing
# written, and the values shown and written must be those the reader's
# rules give: later lines win, values outside 1..255 keep the value in force,
# lower-case letters and other lines are ignored, NULs are dropped, a line is
# read in pieces of at most 255 characters, a number too large for 16 bits
# stops the run with "Overflow". --check reports the largest file of bare
# line ends in the memory of an empty one.
source "$(dirname "$0")/../support/tmux_lib.sh"

largest=$((1024 * 1024))  # the most bytes a start-up file may have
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

# ----- 1 MiB of NUL bytes, sparse: NULs are dropped, one empty line

dir=$(quelt_new_dir)
truncate -s "$largest" "$dir/KORVANE.INI"
read_in "$dir" 10
expect_editor "1 MiB of NULs" "$defaults" INSERT
report "1 MiB of NUL bytes (sparse)" "1 MiB" "$OUTCOME, defaults"

# ----- past the largest start-up file: refused at once, nothing written,
# by a run and by --check alike; 4 GiB of holes cost the other user nothing

for size in $((largest + 1)) 4G; do
  dir=$(quelt_new_dir)
  truncate -s "$size" "$dir/KORVANE.INI"
  bytes=$(stat -c %s "$dir/KORVANE.INI")
  before=$(ls -A "$dir")
  read_in "$dir" 10
  label="$bytes bytes of NULs"
  check_eq "$label: stops" "$OUTCOME" stop
  expect_stop "$label" "Input past end" "KORVANE.INI: $bytes bytes, larger than the 1 MiB a start-up file may have"
  check "$label: at once (${SECONDS_TAKEN} s)" awk -v s="$SECONDS_TAKEN" 'BEGIN { exit !(s < 1) }'
  check_eq "$label: nothing written" "$(ls -A "$dir")" "$before"
  started=$(date +%s%N)
  checked=$("$QUELT" --check "$dir/KORVANE.INI" 2>&1)
  status=$?
  took_ms=$((($(date +%s%N) - started) / 1000000))
  check_eq "$label: --check exit status" "$status" 1
  check_contains "$label: --check says why" "$checked" "$bytes bytes, larger than the 1 MiB a start-up file may have"
  check "$label: --check at once (${took_ms} ms)" test "$took_ms" -lt 1000
  report "$bytes bytes of NULs (sparse), past the largest" "$bytes B" "$STOP_LINE; --check status $status in $took_ms ms"
done

# ----- a file that grows past the largest while it is read: its second
# read is held back (strace) until another writer has added 2 MiB, woken by
# inotify when the first read is done

if can_strace && command -v inotifywait >/dev/null 2>&1; then
  dir=$(quelt_new_dir)
  yes $'&A 5,5,45\r' | head -c $((largest / 2)) >"$dir/KORVANE.INI"
  start_via "$(strace_launcher)" -d "$dir" -e "FAULT_LOG=$QUELT_TMP/grow.log" -e "FAULT_INJECT=read:delay_enter=1000000:when=2"
  to_title || fail "growing file: no title"
  inotifywait -t 10 -e access "$dir/KORVANE.INI" >/dev/null 2>"$QUELT_TMP/watch.log" &
  watcher=$!
  wait_until "the watch on KORVANE.INI" 5 grep -q "Watches established" "$QUELT_TMP/watch.log"
  send x
  wait "$watcher" || fail "growing file: the first read was not seen"
  yes $'&B 1,2,3\r' | head -c $((2 * largest)) >>"$dir/KORVANE.INI"
  expect_stop "growing file" "Input past end" "KORVANE.INI: grew past the 1 MiB a start-up file may have while it was read"
  read_bytes=$(awk '/^[0-9]+ +read\(/ && match($0, / = [0-9]+/) { n += substr($0, RSTART + 3, RLENGTH - 3) }
    END { print n + 0 }' "$QUELT_TMP/grow.log")
  check "growing file: read no more than one byte past the bound ($read_bytes bytes)" test "$read_bytes" -le $((largest + 1))
  check_eq "growing file: nothing written" "$(ls -A "$dir")" "KORVANE.INI"
  SECONDS_TAKEN="" PEAK_KB=""
  report "a file growing past 1 MiB while it is read" "$((largest / 2)) B, then 2 MiB more" "$STOP_LINE; $read_bytes bytes read"
else
  skip "growing file: needs strace that may trace and inotifywait"
fi

# ----- 1 MiB of generated lines: item lines, comments, lower case, values
# out of range, short lines; the lines after the last block win.

dir=$(quelt_new_dir)
block=$'&A 7,7,31\r\n&B 1,2,3\r\n; a comment line\r\n&c 9,9,9\r\n%C\r\n&D 0,256,-5\r\n&E 300, -1 ,256\r\n&F 1,2\r'
lines_per_block=8
tail_lines=$'&A 5,5,45\r\n&B 112,112,100\r\n%E\r\n'
blocks=$(((largest - ${#tail_lines}) / (${#block} + 1)))
{ yes "$block" | head -n $((blocks * lines_per_block)); printf '%s' "$tail_lines"; } >"$dir/KORVANE.INI"
size=$(stat -c %s "$dir/KORVANE.INI")
mark=$QUELT_FAILURES
read_in "$dir" 10
# A: 45 = 13 on 2; B: 100 = 4 on 6; D and E only out of range; F sets
# the other two kinds; c is lower case.
expect_editor "1 MiB of lines" "$(rows_with "1 13 2;2 4 6")" REPLACE
report "1 MiB of generated lines, last lines win" "$size B in $((blocks * lines_per_block + 3)) lines" \
  "$OUTCOME, shown A=13/2 B=4/6 REPLACE: $([ "$QUELT_FAILURES" = "$mark" ] && echo as expected || echo WRONG)"

# ----- one line of almost 1 MiB, then an item line

dir=$(quelt_new_dir)
{ head -c $((largest - 13)) /dev/zero | tr '\0' x; printf '\r\n&A 5,5,45\r\n'; } >"$dir/KORVANE.INI"
mark=$QUELT_FAILURES
read_in "$dir" 10
expect_editor "1 MiB line" "$(rows_with "1 13 2")" INSERT
report "one line of 1 MiB less 13 bytes, then &A 5,5,45" "1 MiB" \
  "$OUTCOME, A=13/2: $([ "$QUELT_FAILURES" = "$mark" ] && echo as expected || echo WRONG)"

# ----- a line of almost 1 MiB cut into 255-character lines: after whole
# pieces of x, its last nine characters are a line of their own, an item line.

dir=$(quelt_new_dir)
pieces=$(((largest - 11) / 255))
{ head -c $((pieces * 255)) /dev/zero | tr '\0' x; printf '&A 5,5,45\r\n'; } >"$dir/KORVANE.INI"
mark=$QUELT_FAILURES
read_in "$dir" 10
expect_editor "1 MiB line in pieces" "$(rows_with "1 13 2")" INSERT
report "a 1 MiB line read in 255-character pieces, the last one &A 5,5,45" "$((pieces * 255 + 11)) B" \
  "$OUTCOME, A=13/2: $([ "$QUELT_FAILURES" = "$mark" ] && echo as expected || echo WRONG)"

# ----- a number of almost 1 MiB: its first 255 characters already overflow

dir=$(quelt_new_dir)
{ printf '&A '; head -c $((largest - 5)) /dev/zero | tr '\0' 9; printf '\r\n'; } >"$dir/KORVANE.INI"
read_in "$dir" 10
check_eq "1 MiB number: stops" "$OUTCOME" stop
expect_stop "1 MiB number" "Overflow" ""
report "a number of 1 MiB less 5 bytes (&A 999...)" "1 MiB" "$STOP_LINE"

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
      random_bytes "$largest" >"$dir/KORVANE.INI"
    else
      random_bytes $((2 * largest)) | tr -d '\032' | head -c "$largest" >"$dir/KORVANE.INI"
    fi
    read_in "$dir" 10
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
    report "1 MiB random bytes, $variant (seeded)" "1 MiB" "$result"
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

# ----- --check on the largest file of bare line ends: every line and its
# verdict go out as they are read, in the memory of an empty file's report

if [ -x /usr/bin/time ]; then
  dir=$(quelt_new_dir)
  : >"$dir/EMPTY.INI"
  head -c "$largest" /dev/zero | tr '\0' '\n' >"$dir/KORVANE.INI"
  empty_kb=$(/usr/bin/time -f %M "$QUELT" --check "$dir/EMPTY.INI" 2>&1 >/dev/null | tail -n 1)
  lines_kb=$(/usr/bin/time -f %M "$QUELT" --check "$dir/KORVANE.INI" 2>&1 >"$QUELT_TMP/report" | tail -n 1)
  check_eq "--check, 1 MiB of line ends: every line reported" "$(grep -c '^ *[0-9]*  $' "$QUELT_TMP/report")" "$largest"
  check "--check, 1 MiB of line ends: peak ${lines_kb} kB, empty file ${empty_kb} kB" \
    test "$lines_kb" -le $((empty_kb + 1024))
  report_size=$(stat -c %s "$QUELT_TMP/report")
  figure "hostile input: --check on 1 MiB of bare line ends" "report of $report_size B; peak $lines_kb kB (empty file $empty_kb kB)"
  # The JSON form the same: each line's object goes out as it is read.
  json_kb=$(/usr/bin/time -f %M "$QUELT" --check --format=json "$dir/KORVANE.INI" 2>&1 >"$QUELT_TMP/report" | tail -n 1)
  check "--check --format=json, 1 MiB of line ends: peak ${json_kb} kB, empty file ${empty_kb} kB" \
    test "$json_kb" -le $((empty_kb + 1024))
  if command -v jq >/dev/null 2>&1; then
    check_eq "--check --format=json, 1 MiB of line ends: every line in the document" \
      "$(jq '.lines | length' "$QUELT_TMP/report")" "$largest"
  else
    skip "--check --format=json: the document's lines: jq is not installed (make test installs it)"
  fi
  figure "hostile input: --check --format=json on 1 MiB of bare line ends" \
    "document of $(stat -c %s "$QUELT_TMP/report") B; peak $json_kb kB (empty file $empty_kb kB)"
else
  skip "--check memory: /usr/bin/time is missing (make test installs it)"
fi
