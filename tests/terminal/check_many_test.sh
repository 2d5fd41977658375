# --check over many files in one call: each reported in turn, one exit
# status for them all, find -exec ... {} +; the JSON form read by a real
# JSON parser (jq), its strings giving back every byte; the table's values
# in their own colours on a terminal, and never into a pipe.
source "$(dirname "$0")/../support/tmux_lib.sh"
needs "--check --format=json" jq

root=$(quelt_new_dir)
mkdir -p "$root/north" "$root/south" "$root/west" "$root/east"
printf 'KORVANE Start-up file created/revised 12-22-2026\r\n%%E\r\n&C 15,15,31\r\n' >"$root/north/KORVANE.INI"
printf '&H 9,120,30\r\n; x\r\n\032more' >"$root/south/KORVANE.INI"
printf '&A 1\r\n&B 99999\r\n' >"$root/west/KORVANE.INI"
# east has none.
n=$root/north/KORVANE.INI s=$root/south/KORVANE.INI w=$root/west/KORVANE.INI e=$root/east/KORVANE.INI

# ----- many files as text: each report as it is alone, its name first,
# an empty line between two; a file that cannot be read is named too.
alone() { "$QUELT" --check "$1" 2>/dev/null; }
many=$("$QUELT" --check "$n" "$s" "$w" "$e" 2>"$QUELT_TMP/errors")
check_eq "several files: status when one overflows and one is missing" "$?" 1
check_eq "several files: each report as alone, in turn" "$many" \
  "$(alone "$n")"$'\n\n'"$(alone "$s")"$'\n\n'"$w"$'\n'"$(alone "$w" | sed 1d)"$'\n\n'"$e"
# Each error names its file by the path given, as a bare KORVANE.INI would
# name none of them, and begins with the program's name.
check_eq "several files: the errors, in turn, each naming its file" "$(cat "$QUELT_TMP/errors")" \
  "quelt: Overflow at address 0012:0003
quelt: $w, line 2: &B 99999
quelt: File not found at address 0012:0001
quelt: $e: No such file or directory"
check_eq "one file: the report as before, no name when it cannot be read" "$(alone "$e")" ""

# The exit status over all of them, and usage errors before any file.
statuses=(
  "0|$n $s"
  "1|$n $w"
  "1|$n $e"
  "1|$e $n"
  "1|$root/nowhere/KORVANE.INI $n"
  "2|--format=xml $n"
  "2|--color=sometimes $n"
)
for row in "${statuses[@]}"; do
  expected=${row%%|*}
  read -r -a words <<<"${row#*|}"
  out=$("$QUELT" --check "${words[@]}" 2>/dev/null)
  check_eq "status of --check ${words[*]#"$root/"}" "$?" "$expected"
  [ "$expected" -eq 2 ] && check_eq "usage error: no report" "$out" ""
done
# A report that cannot be written is an error of its own, in either form.
for form in --format=text --format=json; do
  out=$("$QUELT" --check "$form" "$n" "$s" 2>&1 >/dev/full)
  check_eq "$form into a full disk: status" "$?" 1
  check_contains "$form into a full disk: said" "$out" "quelt: write error: No space left on device"
done
out=$("$QUELT" --check "$root/nowhere/KORVANE.INI" 2>&1)
check_eq "a directory that cannot be opened: as before" "$out" \
  "quelt: cannot read $root/nowhere/KORVANE.INI: No such file or directory"

# find ... -exec quelt --check {} +: one call for every installation.
out=$(cd "$root" && find . -name KORVANE.INI -exec "$QUELT" --check {} + 2>/dev/null)
check_eq "find -exec {} +: find says a check failed" "$?" 1
check_eq "find -exec {} +: every file named" "$(printf '%s\n' "$out" | grep '^\./' | sort)" \
  "$(printf './north/KORVANE.INI\n./south/KORVANE.INI\n./west/KORVANE.INI')"
out=$(cd "$root" && find . -path ./west -prune -o -name KORVANE.INI -exec "$QUELT" --check {} + >/dev/null 2>&1)
check_eq "find -exec {} +: all read" "$?" 0

# ----- JSON: one document per file and line, through jq
json=$("$QUELT" --check --format=json "$n" "$s" "$w" "$e" 2>"$QUELT_TMP/errors")
check_eq "json: status" "$?" 1
check_eq "json: one line per file" "$(printf '%s\n' "$json" | wc -l)" 4
check_eq "json: each line a document jq reads" "$(printf '%s\n' "$json" | jq -c . | wc -l)" 4
check_eq "json: the errors on standard error as in text" "$(cat "$QUELT_TMP/errors")" \
  "$("$QUELT" --check "$n" "$s" "$w" "$e" 2>&1 >/dev/null)"
q() { printf '%s\n' "$json" | jq -r "$1"; }
check_eq "json: the files, the errors and their lines" \
  "$(q '[(.file | split("/") | .[-2]), (.error.message // "-"), (.error.line // "-")] | join(" ")')" \
  "north - -
south - -
west Overflow 2
east File not found -"
check_eq "json: north's lines and fates" "$(q 'select(.file | test("north")) | .lines[] | "\(.number) \(.fate) \(.text)"')" \
  "1 header KORVANE Start-up file created/revised 12-22-2026
2 edit-mode %E
3 item &C 15,15,31"
check_eq "json: an item line's fields" \
  "$(q 'select(.file | test("south")) | .lines[0] | [.item, .element, (.fields | map_values(.value) | tostring)] | join("|")')" \
  'H|Output window|{"adapter":9,"single":120,"multi":30}'
check_eq "json: the end-of-file mark" "$(q 'select(.file | test("south")) | .endMark | tostring')" \
  '{"offset":18,"bytesAfter":4}'
check_eq "json: the table and the edit mode" \
  "$(q 'select(.table) | [.table.C.adapter, .table.C.single, .table.C.multi.attribute, .table.C.multi.foreground, .table.C.multi.background, .table.H.single, .editMode] | join(" ")')" \
  "15 15 31 15 1 112 REPLACE
15 15 78 14 4 120 INSERT"
check_eq "json: a file that stops a run has lines up to the stop and no table" \
  "$(q 'select(.error.line) | [(.lines | map(.fate) | join(",")), (.table | tostring), (.editMode | tostring)] | join(" ")')" \
  "item,overflow null null"
check_eq "json: the same table as text" \
  "$("$QUELT" --check --format=json "$n" | jq -r '.table | to_entries[] | "\(.key) \(.value.adapter) \(.value.single) \(.value.multi.attribute)"')" \
  "$("$QUELT" --check "$n" | awk '/^Screen element/ { on = 1; next } on && /^[A-H] / { print $1, $(NF - 6), $(NF - 5), $(NF - 4) }')"

# Every byte comes back: a line holding each byte but the line ends, the
# mark and NUL (which the reader drops, as a run does), and a file name of
# odd bytes; each code point of the string is one byte.
dir=$(quelt_new_dir)
name=$'odd\x1b]2;x\x07\xff\xc3.ini'
bytes=$(for b in $(seq 0 255); do case $b in 0 | 10 | 13 | 26) ;; *) printf '%d\n' "$b" ;; esac; done | paste -sd ,)
for b in ${bytes//,/ }; do printf "\\$(printf '%03o' "$b")"; done >"$dir/$name"
out=$(cd "$dir" && "$QUELT" --check --format=json "$name")
check_eq "json: odd bytes: status" "$?" 0
check "json: odd bytes: printable ASCII only" test -z "$(printf '%s' "$out" | LC_ALL=C tr -d '\040-\176')"
check_eq "json: every byte of the line back" "$(printf '%s\n' "$out" | jq -c '.lines[0].text | explode')" "[$bytes]"
check_eq "json: every byte of the name back" "$(printf '%s\n' "$out" | jq -c '.file | explode')" \
  "$(printf '%s' "$name" | od -An -tu1 -v | xargs | tr ' ' ,  | sed 's/^/[/; s/$/]/')"

# ----- colours: --color=always against the renditions the table's values
# must carry, on a 16-colour TERM (a 256-colour one gets the PC's colours:
# pc_colours_test.sh); into a pipe, auto gives none.
out=$(TERM=xterm-16color "$QUELT" --check --color=always "$s")
esc=$'\033'
rows=(
  "A Display utility: screen          ${esc}[0m7${esc}[0m       ${esc}[0m7${esc}[0m   ${esc}[0;93;44m30 = 14 on 1${esc}[0m"
  "B Display utility: fields        ${esc}[0;7m112${esc}[0m     ${esc}[0;7m112${esc}[0m   ${esc}[0;91;40m12 = 12 on 0${esc}[0m"
  "C Cmd window: frame               ${esc}[0;1m15${esc}[0m      ${esc}[0;1m15${esc}[0m   ${esc}[0;93;41m78 = 14 on 4${esc}[0m"
  "F Message stripe                 ${esc}[0;7m112${esc}[0m     ${esc}[0;7m112${esc}[0m   ${esc}[0;90;45m88 =  8 on 5${esc}[0m"
  "G Col headings stripe              ${esc}[0;4m1${esc}[0m       ${esc}[0m7${esc}[0m  ${esc}[0;30;47m112 =  0 on 7${esc}[0m"
  "H Output window                    ${esc}[0;1;4m9${esc}[0m     ${esc}[0;1;7m120${esc}[0m   ${esc}[0;93;44m30 = 14 on 1${esc}[0m"
)
for row in "${rows[@]}"; do
  check "--color=always: row ${row:0:1}" grep -qxF -- "$row" <<<"$out"
done
check_eq "--color=always: only the table's values coloured" "$(grep -c "$esc" <<<"$out")" 8
for form in "" --color=auto --color=never "--color=always --color=never"; do
  # shellcheck disable=SC2086
  out=$("$QUELT" --check $form "$n" "$s" | od -c)
  check "--check $form into a pipe: no escape" test -z "$(grep -F '033' <<<"$out")"
done
# One form of the answer: two at once, or colours beside another than the
# text, are a usage error, and no file is checked; asked for JSON, the
# answer is one object whose error is the usage error.
for pair in "--format=json --color=always" "--brief --color=always" "-q --brief" "-q --format=json" \
            "--format=text --brief" "--brief --quiet"; do
  # shellcheck disable=SC2086
  out=$("$QUELT" --check $pair "$n" 2>"$QUELT_TMP/errors")
  check_eq "--check $pair: a usage error" "$?" 2
  said=$(head -n 1 "$QUELT_TMP/errors")
  check_contains "--check $pair: said" "$said" " does not go with "
  if [[ $pair == *json* ]]; then
    check_eq "--check $pair: one JSON object, the usage error" "$(jq -c '[keys, .error.message]' <<<"$out")" \
      "$(jq -cn --arg m "${said#quelt: }" '[["error"], $m]')"
  else
    check_eq "--check $pair: no report" "$out" ""
  fi
done

# On a terminal: auto colours, NO_COLOR and never do not.
cell_of() {  # the pane position of TEXT in the row starting with ROW
  capture | awk -v row="$1" -v text="$2" 'index($0, row) == 1 { print NR, index($0, text); exit }'
}
for run in "auto|" "NO_COLOR=1|-e NO_COLOR=1" "never|-- --color=never"; do
  label=${run%%|*}
  # shellcheck disable=SC2086
  quelt_start -d "$root/south" ${run#*|} $([ "$label" = never ] || echo --) --check
  check_eq "on a terminal, $label: status" "$(wait_exit)" 0
  wait_for "Edit mode: INSERT" || continue
  read -r row col < <(cell_of "C Cmd window" "78 = 14 on 4")
  read -r mrow mcol < <(cell_of "H Output window" "9 ")
  if [ "$label" = auto ]; then
    check_eq "on a terminal, auto: C's multi-colour value" "$(pane_style "$row" "$col")" \
      "fg=$(pc_colour 14) bg=$(pc_colour 4)"
    check_eq "on a terminal, auto: H's adapter value" "$(pane_style "$mrow" "$mcol")" "fg=default bg=default bold underline"
  else
    check_eq "on a terminal, $label: C's value plain" "$(pane_style "$row" "$col")" "fg=default bg=default"
  fi
done

# ----- --brief: one line per file in the file:line: form, on standard
# output, nothing on standard error; -q: nothing at all, the status alone.
brief=$("$QUELT" --check --brief "$n" "$s" "$w" "$e" 2>"$QUELT_TMP/errors")
check_eq "--brief: status when one overflows and one is missing" "$?" 1
check_eq "--brief: one verdict line per file" "$brief" "$n: ok
$s: ok
$w:2: Overflow (&B 99999)
$e: File not found (No such file or directory)"
check_eq "--brief: nothing on standard error" "$(cat "$QUELT_TMP/errors")" ""
check_eq "--brief, all read: status" "$("$QUELT" --check --brief "$n" "$s" >/dev/null; echo $?)" 0
printf '&C 4E4,7,31\r\n' >"$root/east/KORVANE.INI"
check_eq "--brief under -C: the path from there" "$(cd "$root" && "$QUELT" -C east --check --brief)" \
  "east/KORVANE.INI:1: Overflow (&C 4E4,7,31)"
rm "$root/east/KORVANE.INI"
for row in "0|$n $s" "1|$n $w" "1|$e" "2|--frobnicate $n"; do
  read -r -a words <<<"${row#*|}"
  out=$("$QUELT" --check -q "${words[@]}" 2>&1)
  check_eq "-q ${words[*]#"$root/"}: status" "$?" "${row%%|*}"
  [ "${row%%|*}" = 2 ] || check_eq "-q ${words[*]#"$root/"}: says nothing" "$out" ""
done

# ----- standard input: "-" and /dev/stdin from a pipe or a redirection,
# read with the same bound and rules as a file; a terminal refused.
for name in - /dev/stdin; do
  shown=$name
  [ "$name" = - ] && shown="standard input"
  out=$(cat "$n" | "$QUELT" --check "$name" 2>&1)
  check_eq "--check $name from a pipe: status" "$?" 0
  check_eq "--check $name from a pipe: the report as for the file" "$(sed 1d <<<"$out")" "$(alone "$n" | sed 1d)"
  check_eq "--check $name from a pipe: named" "$(head -1 <<<"$out")" "$shown"
  check_eq "--check $name redirected, --brief" "$("$QUELT" --check --brief "$name" <"$w")" "$shown:2: Overflow (&B 99999)"
  check_eq "--check $name, json: the same table as the file's" \
    "$(cat "$s" | "$QUELT" --check --format=json "$name" | jq -c .table)" \
    "$("$QUELT" --check --format=json "$s" | jq -c .table)"
  # Over 1 MiB through a pipe, which has no size to refuse it by.
  out=$(head -c 1100000 /dev/zero | "$QUELT" --check "$name" 2>&1 >/dev/null)
  check_eq "--check $name, over 1 MiB from a pipe: status" "$?" 1
  check_contains "--check $name, over 1 MiB from a pipe: refused" "$out" "quelt: Input past end at address"
done
check_eq "standard input among files: status" "$(cat "$w" | "$QUELT" --check -q "$n" - ; echo $?)" 1
quelt_start -d "$root/north" -- --check -
check_eq "--check - on a terminal: status" "$(wait_exit)" 1
check_contains "--check - on a terminal: refused" "$(quelt_stderr)" "standard input: a terminal; give a file"
