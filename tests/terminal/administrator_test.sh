# The administrator's second day, on the built program: the README's --list
# pipeline copies a whole installation (every kind and the edit mode);
# --get and --list say when there is no file, and read --file=FILE, - and a
# pipe; --check reads bash's <(...) while the link rule still guards names;
# --dry-run says "would" and --diff gives a unified diff that is the file
# as written; under --format=json every run, failed ones included, prints
# exactly one object with its status unchanged; the edit mode alone needs
# no display kind, and a missing kind is asked for by the option given.
source "$(dirname "$0")/../support/tmux_lib.sh"
needs "the administrator's commands" jq patch

q() { env -i setsid "$QUELT" "$@" </dev/null; }
reads() { "$QUELT" --check --format=json "$1" </dev/null | jq -c '[.table, .editMode]'; }
readme=$(dirname "$0")/../../README.md

# ----- the README's copy: every kind and the edit mode

root=$(quelt_new_dir)
mkdir -p "$root/north" "$root/none" "$root/other" "$root/replace"
printf 'KORVANE Start-up file created/revised 01-02-2026\r\n%%E\r\n%%C\r\n&A 1,120,31\r\n&C 9,7,79\r\n&H 120,15,23\r\n' \
  >"$root/north/KORVANE.INI"
printf '&B 1,7,20\r\n&C 15,112,30\r\n' >"$root/other/KORVANE.INI"
printf '%%E\r\n&G 9,7,1\r\n' >"$root/replace/KORVANE.INI"
list=$(q -C "$root/north" --list)
check_eq "--list: 25 lines, every kind's elements, then the edit mode" \
  "$(sed -E 's/=.*//' <<<"$list" | paste -sd ' ')" \
  "$(for kind in adapter single multi; do printf "$kind.%s " A B C D E F G H; done)edit-mode"
check_contains "--list: a multi-colour value in --set's form" "$list" "multi.C=15/4"
check_contains "--list: an adapter value" "$list" "adapter.H=120"
check_contains "--list: the edit mode" "$list" "edit-mode=replace"
pipeline=$(grep -m1 -- '--list | sed' "$readme")
check_contains "the README shows the copy" "$pipeline" "xargs -d '\\n' quelt -C /srv/korvane/south"
for to in none other replace; do
  command=${pipeline//\/srv\/korvane\/north/$root/north}
  command=${command//\/srv\/korvane\/south/$root/$to}
  env -i PATH="$(dirname "$QUELT"):/usr/bin:/bin" bash -c "$command" </dev/null >"$QUELT_TMP/out" 2>"$QUELT_TMP/err"
  check_eq "the README's copy to $to: status" "$?" 0
  check_eq "the README's copy to $to: nothing on standard error" "$(cat "$QUELT_TMP/err")" ""
  check_eq "the README's copy to $to: both read the same, edit mode included" "$(reads "$root/$to/KORVANE.INI")" \
    "$(reads "$root/north/KORVANE.INI")"
  check_eq "the README's copy to $to: --list the same" "$(q -C "$root/$to" --list)" "$list"
  check_eq "the README's copy to $to: again, unchanged" \
    "$(sed 's/^/--set=/' <<<"$list" | xargs -d '\n' "$QUELT" -C "$root/$to")" unchanged
done
check_eq "the copy writes a new file without the display mark" "$(grep -c '^%C' "$root/none/KORVANE.INI")" 0
printf '%%C\r\n&A 1\r\n' >"$root/marked.ini"
mkdir "$root/marked" && cp "$root/marked.ini" "$root/marked/KORVANE.INI"
q -C "$root/marked" --set adapter.A=7 >/dev/null
check_eq "values that name their kind keep the file's display mark" "$(tr -d '\r' <"$root/marked/KORVANE.INI" | sed -n 2p)" "%C"
q -C "$root/marked" --display=single --set adapter.A=9 --set H=15 >/dev/null
check_eq "with --display, the write is that kind's (no mark for single)" "$(grep -c '^%C' "$root/marked/KORVANE.INI")" 0
check_eq "KIND.ITEM beside --display: each value on its own kind" \
  "$(q -C "$root/marked" --list | grep -E '^(adapter\.A|single\.H)=')" "$(printf 'adapter.A=9\nsingle.H=15')"

# ----- no file: the built-in values, and a note that says so

empty=$(quelt_new_dir)
out=$(q -C "$empty" --display=multi --get C 2>"$QUELT_TMP/err")
check_eq "--get without a file: status 0" "$?" 0
check_eq "--get without a file: the built-in value" "$out" "14/4"
check_eq "--get without a file: the note, with the path" "$(cat "$QUELT_TMP/err")" \
  "quelt: note: no $empty/KORVANE.INI; these are the built-in values"
out=$(q -C "$empty" --list 2>"$QUELT_TMP/err")
check_eq "--list without a file: status 0, 25 lines" "$?:$(wc -l <<<"$out")" "0:25"
check_contains "--list without a file: the note" "$(cat "$QUELT_TMP/err")" "quelt: note: no $empty/KORVANE.INI"
q -C "$empty" --check -q
check_eq "without a file, --check -q tells a script (status 1)" "$?" 1
check_eq "with a file, no note" "$(q -C "$root/north" --list 2>&1 >/dev/null)" ""
check_eq "nothing made by --get and --list" "$(ls -A "$empty")" ""

# ----- --file=FILE, -, a pipe

f=$root/north/KORVANE.INI
check_eq "--file=PATH" "$("$QUELT" --list --file="$f" </dev/null)" "$list"
check_eq "--file=PATH under -C, relative to it" "$("$QUELT" -C "$root" --list --file=north/KORVANE.INI </dev/null)" "$list"
check_eq "--file=- from a pipe" "$(cat "$f" | "$QUELT" --display=multi --get C --get edit-mode --file=-)" \
  "$(printf '15/4\nreplace')"
check_eq "--file=- from a file" "$("$QUELT" --list --file=- <"$f")" "$list"
check_eq "--file=<(...)" "$("$QUELT" --list --file=<(cat "$f") </dev/null)" "$list"
out=$("$QUELT" -C "$root" --list --file=missing.ini </dev/null 2>"$QUELT_TMP/err")
check_eq "--file not there: status 1, nothing on standard output" "$?:$out" "1:"
check_contains "--file not there: the path given" "$(cat "$QUELT_TMP/err")" "$root/missing.ini"

# ----- --check <(...) and /dev/fd: the pipe as standard input, names under the link rule

check_eq "--check <(cat F)" "$("$QUELT" --check --brief <(cat "$f") </dev/null)" "/dev/fd/63: ok"
check_eq "--check <(cat F) reads the values" \
  "$("$QUELT" --check --format=json <(cat "$f") </dev/null | jq -c '[.table, .editMode]')" "$(reads "$f")"
check_eq "--check /proc/self/fd/0 behind a pipe" "$(cat "$f" | "$QUELT" --check --brief /proc/self/fd/0)" "/proc/self/fd/0: ok"
printf '&C 4E4\r\n' >"$root/broken.ini"
"$QUELT" --check -q <(cat "$root/broken.ini") </dev/null
check_eq "--check <(...) of a broken file: status 1" "$?" 1
ln -s /dev/fd/0 "$root/to-stdin"
out=$(cat "$f" | "$QUELT" --check --brief "$root/to-stdin" 2>&1)
check_eq "a link to /dev/fd/0 goes by its name: refused, status 1" "$?" 1
check_contains "a link to /dev/fd/0 goes by its name: the link named" "$out" "$root/to-stdin"

# ----- --dry-run says "would", --diff is the file as written

dir=$(quelt_new_dir)
out=$(q -C "$dir" --display=multi --set C=15/1 --dry-run)
check_eq "dry run, no file: would" "$out" "would create KORVANE.INI
C multi-colour would change 78 -> 31 (14/4 -> 15/1)"
out=$(q -C "$dir" --display=multi --set C=15/1 --edit-mode=replace --diff)
check_eq "--set --diff, no file: status" "$?" 0
check_eq "--set --diff, no file: the changes, then a diff from /dev/null" "$(sed -n '1,6p' <<<"$out")" \
  "created KORVANE.INI
C multi-colour 78 -> 31 (14/4 -> 15/1)
edit mode INSERT -> REPLACE
--- /dev/null
+++ b/KORVANE.INI
@@ -0,0 +1,4 @@"
check_eq "--set --diff, no file: the added lines are the file written" "$(sed -n 's/^+\([^+]\)/\1/p' <<<"$out")" \
  "$(tr -d '\r' <"$dir/KORVANE.INI" | tr -d '\032')"
before=$(cksum <"$dir/KORVANE.INI")
out=$(q -C "$dir" --set multi.C=9/1 --set multi.A=default --dry-run --diff)
check_eq "--dry-run --diff: status, nothing written" "$?:$(cksum <"$dir/KORVANE.INI")" "0:$before"
check_eq "--dry-run --diff: the lines" "$(sed 1d <<<"$out")" "--- a/KORVANE.INI
+++ b/KORVANE.INI
@@ -1,4 +1,4 @@
 $(tr -d '\r' <"$dir/KORVANE.INI" | sed -n 1p)
 %E
 %C
-&C 15,15,31
+&C 15,15,25"
check_eq "--dry-run --diff: the change said" "$(sed -n 1p <<<"$out")" \
  "C multi-colour would change 31 -> 25 (15/1 -> 9/1)"
# patch -p1 takes it: the file patched is the file the real run writes.
mkdir "$dir/copy" && tr -d '\r\032' <"$dir/KORVANE.INI" >"$dir/copy/KORVANE.INI"
(cd "$dir/copy" && patch -s -p1) <<<"$(sed 1d <<<"$out")"
check_eq "the dry run's diff applied by patch -p1" "$?" 0
q -C "$dir" --set multi.C=9/1 >/dev/null
check_eq "the dry run's diff is what the real run wrote" "$(cat "$dir/copy/KORVANE.INI")" \
  "$(tr -d '\r\032' <"$dir/KORVANE.INI")"
check_eq "--diff of an unchanged file: no diff" "$(q -C "$dir" --set multi.C=9/1 --diff)" unchanged
json=$(q -C "$dir" --set multi.C=15/1 --diff --dry-run --format=json)
check_eq "--diff --format=json: the lines before and after" "$(jq -r '.diff.before' <<<"$json")" \
  "$(tr -d '\r\032' <"$dir/KORVANE.INI")"
check_contains "--diff --format=json: after" "$(jq -r '.diff.after' <<<"$json")" "&C 15,15,31"

# ----- --format=json: one object for every run, the status unchanged

broken=$(quelt_new_dir)
printf '&C 4E4\r\n' >"$broken/KORVANE.INI"
while IFS='|' read -r status words; do
  # shellcheck disable=SC2086
  out=$(eval q $words --format=json 2>/dev/null)
  got=$?
  # shellcheck disable=SC2086
  plain=$(eval q $words >/dev/null 2>&1; echo $?)
  check_eq "--format=json $words: status $status, as without JSON" "$got:$plain" "$status:$status"
  check_eq "--format=json $words: one JSON object, with its error" "$(jq -cs 'map(type) + [.[0].error != null]' <<<"$out")" \
    '["object",true]'
done <<EOF_TABLE
2|--display=multi --set C=99/1
2|--display=multi --set Z=1
2|--set C=1/1
2|--bogus --set C=1
2|--display=nowhere --set C=1
2|--set C=1 extra
1|-C /nonexistent --display=multi --set C=1/1
1|-C $broken --display=multi --set C=1/1
1|-C $broken --check
1|-C /nonexistent --check
EOF_TABLE
out=$(q --check -q --format=json 2>/dev/null)
check_eq "--check -q --format=json: a usage error, one object" "$?:$(jq -r .error.message <<<"$out")" \
  "2:--quiet does not go with --format=json"

# ----- the display kind: not needed for the edit mode alone, asked for by the option given

dir=$(quelt_new_dir)
out=$(q -C "$dir" --edit-mode=replace 2>&1)
check_eq "--edit-mode alone, no terminal: status and changes" "$?:$out" "0:created KORVANE.INI
edit mode INSERT -> REPLACE"
check_eq "--edit-mode alone: the edit mode written" "$(q -C "$dir" --get edit-mode)" replace
check_eq "--set edit-mode=insert, as --list prints it" "$(q -C "$dir" --set edit-mode=insert)" "edit mode REPLACE -> INSERT"
check_contains "--set without a kind: --set named" "$(q -C "$dir" --set C=1/1 2>&1)" "quelt: --set needs --display"
check_contains "--get without a kind: --get named" "$(q -C "$dir" --get C 2>&1)" "quelt: --get needs --display"
