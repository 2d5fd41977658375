# The README's Ansible playbooks, taken from the README as they stand and
# run for real with ansible-playbook -c local over a temporary tree: the
# quelt module's (korvane.yml) and the command module's (korvane-command.yml).
# For each: in check mode the task says what would change and writes
# nothing (the module's with --diff shows the diff); the first pass is
# changed where a value differs, the second ok everywhere; a file that would
# stop a run fails its item, not counted as changed.
source "$(dirname "$0")/../support/tmux_lib.sh"
needs "the README's Ansible playbooks" ansible-playbook jq

source_root=$(cd "$(dirname "$0")/../.." && pwd)
readme=$source_root/README.md

# playbook NAME: the first yaml block after the line that names NAME.
playbook() {
  awk -v name="$1" 'index($0, name) { named = 1 } named && /^```yaml$/ { inside = 1; next } inside && /^```$/ { exit } inside' \
    "$readme" >"$QUELT_TMP/$1"
  echo "$QUELT_TMP/$1"
}
module_play=$(playbook korvane.yml)
command_play=$(playbook korvane-command.yml)
check "the README's korvane.yml uses the module" grep -qE '^      quelt:$' "$module_play"
check "the README's korvane-command.yml uses the command module" grep -q 'ansible.builtin.command' "$command_play"

q() { "$QUELT" "$@" </dev/null; }
mkdir -p "$QUELT_TMP/home"

# A fresh tree: north without a file, south with another frame, west with
# the scheme already, broken with a value that stops a run.
fresh_tree() {
  root=$QUELT_TMP/srv
  rm -rf "$root"
  mkdir -p "$root/north" "$root/south" "$root/west" "$root/broken"
  printf '&C 15,15,79\r\n' >"$root/south/KORVANE.INI"
  q -C "$root/west" --display=multi --set C=15/1 --set H='14 on 1' >/dev/null
  printf '&A 7\r\n&C 4E4\r\n' >"$root/broken/KORVANE.INI"
}

# play PLAYBOOK [OPTION...] -- DIR...: the playbook over those directories;
# its per-item lines "changed|ok|failed DIR", then the recap's counts.
play() {
  local book=$1 dirs
  shift
  local -a flags=()
  while [ "$1" != -- ]; do flags+=("$1"); shift; done
  shift
  dirs=$(printf '%s\n' "$@" | jq -R . | jq -sc .)
  env HOME="$QUELT_TMP/home" PATH="$(dirname "$QUELT"):$PATH" ANSIBLE_NOCOLOR=1 ANSIBLE_LOCAL_TEMP="$QUELT_TMP/home/tmp" \
    ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_LIBRARY="$source_root/ansible" \
    ansible-playbook -c local -i localhost, "${flags[@]}" -e "{\"korvane_dirs\": $dirs}" "$book" \
    </dev/null >"$QUELT_TMP/play.log" 2>&1
  local status=$?
  sed -nE 's/^(changed|ok|failed): \[localhost\] (=> )?\(item=([^)]*)\).*/\1 \3/p' "$QUELT_TMP/play.log" |
    sed "s|$root/||"
  grep -oE 'ok=[0-9]+ +changed=[0-9]+ +unreachable=[0-9]+ +failed=[0-9]+' "$QUELT_TMP/play.log" | tr -s ' '
  return $status
}
log() { sed 's/^/    /' "$QUELT_TMP/play.log"; }

for book in "$module_play" "$command_play"; do
  name=$(basename "$book")
  fresh_tree
  before=$(cksum <"$root/south/KORVANE.INI")
  out=$(play "$book" --check --diff -- "$root/north" "$root/south" "$root/west")
  check_eq "$name, check mode: status" "$?" 0 || log
  check_eq "$name, check mode: what would change" "$out" "changed north
changed south
ok west
ok=1 changed=1 unreachable=0 failed=0"
  check "$name, check mode: nothing written" \
    test ! -e "$root/north/KORVANE.INI" -a "$(cksum <"$root/south/KORVANE.INI")" = "$before"
  check_eq "$name, check mode: nothing made in north" "$(ls -A "$root/north")" ""
  check_eq "$name, check mode: nothing left beside south's file" "$(ls -A "$root/south")" KORVANE.INI
  if [ "$name" = korvane.yml ]; then
    # The diff of south: its one line changed, the header's date, the mark
    # of the multi-colour monitor's write.
    log=$(cat "$QUELT_TMP/play.log")
    check_contains "$name, check mode: south's diff, the old line" "$log" "-&C 15,15,79"
    check_contains "$name, check mode: south's diff, the new line" "$log" "+&C 15,15,31"
    check_contains "$name, check mode: north's diff, a file made" "$log" "+KORVANE Start-up file created/revised"
    check_contains "$name, check mode: the diff names the file" "$log" "$root/south/KORVANE.INI"
  fi

  started=$(date +%s%N)
  out=$(play "$book" -- "$root/north" "$root/south" "$root/west")
  check_eq "$name, first pass: status" "$?" 0 || log
  took=$((($(date +%s%N) - started) / 1000000))
  check_eq "$name, first pass: changed where a value differed" "$out" "changed north
changed south
ok west
ok=1 changed=1 unreachable=0 failed=0"
  for dir in north south west; do
    check_eq "$name, first pass: $dir holds the scheme" \
      "$(q -C "$root/$dir" --display=multi --get C --get H | paste -sd ' ')" "15/1 14/1"
  done
  out=$(play "$book" -- "$root/north" "$root/south" "$root/west")
  check_eq "$name, second pass: status" "$?" 0 || log
  check_eq "$name, second pass: ok everywhere" "$out" "ok north
ok south
ok west
ok=1 changed=0 unreachable=0 failed=0"

  out=$(play "$book" -- "$root/north" "$root/broken")
  check_eq "$name, a broken file: the play fails" "$?" 2 || log
  check_eq "$name, a broken file: that item failed, not changed" "$out" "ok north
failed broken
ok=0 changed=0 unreachable=0 failed=1"
  check_contains "$name, a broken file: its error in the play's output, with its path" "$(cat "$QUELT_TMP/play.log")" \
    "quelt: $root/broken/KORVANE.INI, line 2: &C 4E4"
  check_contains "$name, a broken file: the failed item not counted as changed" \
    "$(grep "^failed: .*item=$root/broken" "$QUELT_TMP/play.log")" "\"changed\": false"
  check "$name, a broken file: nothing made there" test "$(ls -A "$root/broken")" = KORVANE.INI
  figure "ansible: $name, first pass over 3 directories" "$took ms"
done

# The module's other parameters: the edit mode, state=absent (the element
# and the edit mode back to their built-in values), and a usage error (an
# illegal value) that fails without a change.
fresh_tree
task() {
  printf -- '- hosts: all\n  gather_facts: false\n  tasks:\n    - quelt:\n%s\n' "$1" >"$QUELT_TMP/task.yml"
  play "$QUELT_TMP/task.yml" -v -- "$root/south" | head -n -1
  grep -oE '"msg": "[^"]*"' "$QUELT_TMP/play.log" | head -1
}
# The loop's item is unused: each task works on south.
out=$(task '        path: '"$root/south"'
        edit_mode: replace
      loop: "{{ korvane_dirs }}"')
check_eq "module: the edit mode alone, no display" "$out" "changed south
\"msg\": \"edit mode INSERT -> REPLACE\""
out=$(task '        path: '"$root/south"'
        display: multi
        values: [C]
        edit_mode: replace
        state: absent
      loop: "{{ korvane_dirs }}"')
check_eq "module: state=absent" "$out" "changed south
\"msg\": \"C multi 79 -> 78 (15/4 -> 14/4); edit mode REPLACE -> INSERT\""
check_eq "module: state=absent, the values built in again" "$(q -C "$root/south" --display=multi --get C --get edit-mode | paste -sd ' ')" "14/4 insert"
before=$(cksum <"$root/south/KORVANE.INI")
out=$(task '        path: '"$root/south"'
        display: multi
        values: {C: 99/1}
      loop: "{{ korvane_dirs }}"')
check_eq "module: an illegal value fails, unchanged" "$(head -1 <<<"$out")" "failed south"
check_contains "module: an illegal value, the message" "$out" "'99/1' is not legal"
check_eq "module: an illegal value, nothing written" "$(cksum <"$root/south/KORVANE.INI")" "$before"

# A step after the new file is in place fails (the directory's flush, made
# to fail by strace): the item fails, and its result says that the file
# changed, for it did.
if command -v strace >/dev/null 2>&1; then
  mkdir -p "$QUELT_TMP/faulty"
  printf '#!/bin/sh\nexec strace -f -qq -o /dev/null -e inject=fsync:error=EIO:when=2 %s "$@"\n' "$QUELT" \
    >"$QUELT_TMP/faulty/quelt"
  chmod +x "$QUELT_TMP/faulty/quelt"
  out=$(QUELT=$QUELT_TMP/faulty/quelt task '        path: '"$root/south"'
        display: multi
        values: {C: 15/1}
      loop: "{{ korvane_dirs }}"')
  check_eq "module: a failed flush after the write fails the item" "$(head -1 <<<"$out")" "failed south"
  check_contains "module: a failed flush after the write, the message" "$out" "the new settings are in place"
  check "module: a failed flush after the write, the result says changed" grep -q '"changed": true' "$QUELT_TMP/play.log"
  check_eq "module: a failed flush after the write, the value in place" \
    "$(q -C "$root/south" --display=multi --get C)" 15/1
else
  skip "module: a failed flush after the write: strace is not installed (make test installs it)"
fi
