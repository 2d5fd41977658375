# The README's Ansible playbook, taken from the README as it stands and run
# for real with ansible-playbook -c local over a temporary tree, twice:
# changed where a value differs on the first pass, ok everywhere on the
# second, failed (and not changed) on a file that would stop a run; in
# Ansible's check mode the task says what would change and writes nothing.
source "$(dirname "$0")/../support/tmux_lib.sh"
needs "the README's Ansible playbook" ansible-playbook jq

readme=$(dirname "$0")/../../README.md
playbook=$QUELT_TMP/korvane.yml
# The first yaml block after the line that names korvane.yml.
awk '/korvane\.yml/ { named = 1 } named && /^```yaml$/ { inside = 1; next } inside && /^```$/ { exit } inside' \
  "$readme" >"$playbook"
check "the README holds the playbook" grep -q 'ansible.builtin.command' "$playbook"

root=$QUELT_TMP/srv
mkdir -p "$root/north" "$root/south" "$root/west" "$root/broken" "$QUELT_TMP/home"
printf '&C 15,15,79\r\n' >"$root/south/KORVANE.INI"   # another frame
q() { "$QUELT" "$@" </dev/null; }
q -C "$root/west" --display=multi --set C=15/1 --set H='14 on 1' >/dev/null  # already set
printf '&A 7\r\n&C 4E4\r\n' >"$root/broken/KORVANE.INI"

# ansible-playbook DIR... : the playbook over those directories; its
# per-item lines "changed|ok|failed DIR", then the recap's counts.
play() {
  local dirs
  dirs=$(printf '%s\n' "$@" | jq -R . | jq -sc .)
  env HOME="$QUELT_TMP/home" PATH="$(dirname "$QUELT"):$PATH" ANSIBLE_NOCOLOR=1 ANSIBLE_LOCAL_TEMP="$QUELT_TMP/home/tmp" \
    ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 ANSIBLE_RETRY_FILES_ENABLED=0 \
    ansible-playbook -c local -i localhost, ${CHECK_MODE:+--check} -e "{\"korvane_dirs\": $dirs}" "$playbook" \
    </dev/null >"$QUELT_TMP/play.log" 2>&1
  local status=$?
  sed -nE 's/^(changed|ok|failed): \[localhost\] (=> )?\(item=([^)]*)\).*/\1 \3/p' "$QUELT_TMP/play.log" |
    sed "s|$root/||"
  grep -oE 'ok=[0-9]+ +changed=[0-9]+ +unreachable=[0-9]+ +failed=[0-9]+' "$QUELT_TMP/play.log" | tr -s ' '
  return $status
}
log() { sed 's/^/    /' "$QUELT_TMP/play.log"; }

before=$(cksum <"$root/south/KORVANE.INI")
out=$(CHECK_MODE=1 play "$root/north" "$root/south" "$root/west")
check_eq "check mode: status" "$?" 0 || log
check_eq "check mode: what would change" "$out" "changed north
changed south
ok west
ok=1 changed=1 unreachable=0 failed=0"
check "check mode: nothing written" test ! -e "$root/north/KORVANE.INI" -a "$(cksum <"$root/south/KORVANE.INI")" = "$before"

started=$(date +%s%N)
out=$(play "$root/north" "$root/south" "$root/west")
check_eq "first pass: status" "$?" 0 || log
took=$((($(date +%s%N) - started) / 1000000))
check_eq "first pass: changed where a value differed" "$out" "changed north
changed south
ok west
ok=1 changed=1 unreachable=0 failed=0"
for dir in north south west; do
  check_eq "first pass: $dir holds the scheme" "$(q -C "$root/$dir" --display=multi --get C --get H | paste -sd ' ')" \
    "15/1 14/1"
done
out=$(play "$root/north" "$root/south" "$root/west")
check_eq "second pass: status" "$?" 0 || log
check_eq "second pass: ok everywhere" "$out" "ok north
ok south
ok west
ok=1 changed=0 unreachable=0 failed=0"

out=$(play "$root/north" "$root/broken")
check_eq "a broken file: the play fails" "$?" 2 || log
check_eq "a broken file: that item failed, not changed" "$out" "ok north
failed broken
ok=0 changed=0 unreachable=0 failed=1"
check_contains "a broken file: its error in the play's output, with its path" "$(cat "$QUELT_TMP/play.log")" \
  "quelt: $root/broken/KORVANE.INI, line 2: &C 4E4"
check_contains "a broken file: the failed item not counted as changed" "$(grep "^failed: .*item=$root/broken" "$QUELT_TMP/play.log")" "\"changed\": false"
check "a broken file: nothing made there" test "$(ls "$root/broken")" = KORVANE.INI
figure "ansible: the README's playbook, first pass over 3 directories" "$took ms"
