# An administrator's day without a screen, on the built program: --get
# given back to --set copies a column from one installation to another (the
# README's command line), every error names the file by the path -C gave
# and begins with the program's name (also each write step failed by
# strace), --set refuses before it writes anything (a read-only file, a
# directory it cannot write or on a read-only mount, a lock file it cannot
# use) and leaves nothing behind, also as a dry run, and --set
# --format=json answers for machines.
source "$(dirname "$0")/../support/tmux_lib.sh"
needs "--get and --set without a screen" jq

identity() { printf '%s %s\n' "$(stat -c '%i %s %y %z' "$1")" "$(cksum <"$1")"; }
q() { env -i setsid "$QUELT" "$@" </dev/null; }

# ----- --get all into --set: the same column, for each kind

root=$(quelt_new_dir)
for kind in adapter single multi; do
  mkdir -p "$root/$kind/from" "$root/$kind/to"
  case $kind in
    adapter) values=(1 7 9 15 112 120 7 9) ;;
    single) values=(120 112 15 7 7 15 112 120) ;;
    multi) values=(15/1 "14 on 4" 0/7 7,0 12/3 15/0 9/5 1/1) ;;
  esac
  args=()
  for i in "${!values[@]}"; do args+=(--set "$(printf "\\x$(printf %x $((65 + i)))")=${values[$i]}"); done
  q -C "$root/$kind/from" --display=$kind "${args[@]}" --edit-mode=replace >/dev/null
  from=$root/$kind/from to=$root/$kind/to
  all=$(q -C "$from" --display=$kind --get all)
  check_eq "$kind: --get all, one LETTER=VALUE line per element in menu order" "$(cut -c1-2 <<<"$all" | tr -d '\n')" \
    "A=B=C=D=E=F=G=H="
  # The README's command line.
  env -i PATH=/usr/bin:/bin "$QUELT" -C "$from" --display=$kind --get all | sed 's/^/--set=/' |
    xargs -d '\n' "$QUELT" -C "$to" --display=$kind >"$QUELT_TMP/out"
  check_eq "$kind: --set of --get's lines: status" "$?" 0
  check_eq "$kind: the same column, read back by --check" \
    "$("$QUELT" --check --format=json "$to/KORVANE.INI" | jq -c "[.table[] | .$kind]")" \
    "$("$QUELT" --check --format=json "$from/KORVANE.INI" | jq -c "[.table[] | .$kind]")"
  check_eq "$kind: --get all on the copy" "$(q -C "$to" --display=$kind --get all)" "$all"
  check_eq "$kind: a second copy changes nothing" \
    "$(sed 's/^/--set=/' <<<"$all" | xargs -d '\n' "$QUELT" -C "$to" --display=$kind)" unchanged
done
check_eq "--get of single items and the edit mode" \
  "$(q -C "$root/multi/from" --display=multi --get C --get edit-mode --get output-window)" "$(printf '0/7\nreplace\n1/1')"
check_eq "--get edit-mode needs no display kind" "$(q -C "$root/multi/to" --get edit-mode)" insert

# ----- every error names the file by the path -C gave, after "quelt: "

dir=$(quelt_new_dir)
printf '&A 7\r\n&B 4E4\r\n' >"$dir/KORVANE.INI"
for words in "--set A=1/1" "--get all" "--check"; do
  # shellcheck disable=SC2086
  q -C "$dir" --display=multi $words >/dev/null 2>"$QUELT_TMP/err"
  [ "$words" = --check ] && "$QUELT" -C "$dir" --check >/dev/null 2>"$QUELT_TMP/err"
  check_eq "$words under -C, an overflow: the two lines" "$(cat "$QUELT_TMP/err")" \
    "quelt: Overflow at address 0012:0003
quelt: $dir/KORVANE.INI, line 2: &B 4E4"
done
check_eq "the overflow: nothing made" "$(ls "$dir")" KORVANE.INI

# Each step of the write made to fail by strace under -C DIR: the message
# names the scratch file or the start-up file by the path -C gave. Fields:
# the call, its injection (the call counted among those on the names
# traced), what is traced (scratch: KORVANE.XNI by its relative name and
# its descriptor's path; name: the relative name alone), the message, the
# detail after "quelt: DIR/", and what KORVANE.INI is after (the old file,
# or the new one once the swap was done). A complete scratch file left
# before the swap is named as holding the new settings.
if can_strace; then
  write_cases=(
    "open, read-only file system|openat:error=EROFS|scratch|Disk Write Protect|KORVANE.XNI: Read-only file system|old"
    "open, no room for the name|openat:error=ENOSPC|scratch|Too many files|KORVANE.XNI: No space left on device|old"
    "the old name's removal before the open|unlinkat:error=EROFS:when=1|scratch|Disk Write Protect|KORVANE.XNI: Read-only file system|old"
    "write, disk full|write:error=ENOSPC|scratch|Disk full|KORVANE.XNI: No space left on device|old"
    "write of nothing|write:retval=0|scratch|Disk full|KORVANE.XNI: No space left on device|old"
    "fsync|fsync:error=EIO:when=1|scratch|Disk Media Error|KORVANE.XNI: Input/output error|old"
    "close|close:error=EIO:when=1|scratch|Disk Media Error|KORVANE.XNI: Input/output error|old"
    "the old file's bits|fchmod:error=EIO|scratch|Disk Media Error|KORVANE.XNI (permission bits): Input/output error|old"
    "the old file's owner|fchown:error=EIO|scratch|Disk Media Error|KORVANE.XNI (owner): Input/output error|old"
    "the scratch name looked at before the swap|newfstatat:error=EIO:when=2|name|Disk Media Error|KORVANE.XNI: Input/output error; the new settings are in DIR/KORVANE.XNI|old"
    "rename, another device|renameat2:error=EXDEV|name|Disk Media Error|KORVANE.INI: Invalid cross-device link; the new settings are in DIR/KORVANE.XNI|old"
    "rename, permission|renameat2:error=EACCES|name|Access denied|KORVANE.INI: Permission denied; the new settings are in DIR/KORVANE.XNI|old"
    "the old copy's removal|unlinkat:error=EIO:when=2|name|Disk Media Error|KORVANE.INI is the new file: the new settings are in place and flushed to the disk, but the old file could not be removed from DIR/KORVANE.XNI (Input/output error)|new"
  )
  for case in "${write_cases[@]}"; do
    IFS='|' read -r label injection traced message detail after <<<"$case"
    dir=$(quelt_new_dir)
    printf 'KORVANE Start-up file created/revised 01-01-2020\r\n&A 5,5,45\r\n\032' >"$dir/KORVANE.INI"
    cp "$dir/KORVANE.INI" "$QUELT_TMP/old.ini"
    paths=(-P KORVANE.XNI)
    [ "$traced" = scratch ] && paths+=(-P "$(cd "$dir" && pwd -P)/KORVANE.XNI")
    env -i setsid strace -f -qq -o /dev/null "${paths[@]}" -e "inject=$injection" -- \
      "$QUELT" -C "$dir" --display=multi --set A=15/1 </dev/null >/dev/null 2>"$QUELT_TMP/err"
    check_eq "under -C, $label ($injection): status" "$?" 1
    check_eq "under -C, $label: the two lines" "$(grep -v '^strace: ' "$QUELT_TMP/err" | sed -E 's/[0-9A-F]{4}:[0-9A-F]{4}$/X/')" \
      "quelt: $message at address X
quelt: $dir/${detail//DIR\//$dir/}"
    if [ "$after" = old ]; then
      check "under -C, $label: KORVANE.INI is the old file" cmp -s "$dir/KORVANE.INI" "$QUELT_TMP/old.ini"
    else
      check "under -C, $label: KORVANE.INI is the new file" grep -q $'&A 5,5,31\r' "$dir/KORVANE.INI"
    fi
  done
else
  skip "write steps failing under -C: strace is missing or cannot trace here"
fi

# ----- refuse before writing, with nothing left behind

# A read-only file (root is refused too: the bits alone decide), with and
# without --dry-run, as text and as JSON.
dir=$(quelt_new_dir)
printf 'KORVANE Start-up file created/revised 01-01-2020\r\n&C 15,120,31\r\n' >"$dir/KORVANE.INI"
chmod 444 "$dir/KORVANE.INI"
before=$(identity "$dir/KORVANE.INI")
for dry in "" --dry-run; do
  # shellcheck disable=SC2086
  out=$(q -C "$dir" --display=multi --set A=1/1 $dry 2>"$QUELT_TMP/err")
  check_eq "read-only $dry: status" "$?" 1
  check_eq "read-only $dry: nothing on standard output" "$out" ""
  check_eq "read-only $dry: the refusal names the path and the reason" "$(cat "$QUELT_TMP/err")" \
    "quelt: Access denied at address 0012:0009
quelt: $dir/KORVANE.INI: read-only; nothing written"
  check_eq "read-only $dry: nothing left behind" "$(ls -A "$dir")" KORVANE.INI
  check_eq "read-only $dry: the file untouched" "$(identity "$dir/KORVANE.INI")" "$before"
done
check_eq "read-only, the values already there: unchanged" "$(q -C "$dir" --display=multi --set C=15/1)" unchanged
json=$(q -C "$dir" --display=multi --set A=1/1 --format=json 2>/dev/null)
check_eq "read-only, json" "$(jq -c '[.changed, .error.message, .error.detail]' <<<"$json")" \
  "[false,\"Access denied\",\"$dir/KORVANE.INI: read-only; nothing written\"]"

# A link under the lock file's name.
chmod 644 "$dir/KORVANE.INI"
ln -s /etc/passwd "$dir/KORVANE.LCK"
q -C "$dir" --display=multi --set A=1/1 --dry-run >/dev/null 2>"$QUELT_TMP/err"
check_eq "a link as the lock file, dry run: status" "$?" 1
check_eq "a link as the lock file: named by its path" "$(sed -n 2p "$QUELT_TMP/err")" \
  "quelt: $dir/KORVANE.LCK: a symbolic link, not followed; nothing written"
rm "$dir/KORVANE.LCK"

# A directory this user cannot write: a second user, with the directory
# root's; it may read the file.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  shared=$(mktemp -d /tmp/quelt-shared.XXXXXX)
  chmod 755 "$shared"
  cp "$dir/KORVANE.INI" "$shared/"
  chmod 666 "$shared/KORVANE.INI"
  before=$(identity "$shared/KORVANE.INI")
  for dry in "" --dry-run; do
    # shellcheck disable=SC2086
    setpriv --reuid=65534 --regid=65534 --clear-groups -- "$QUELT" -C "$shared" --display=multi --set A=1/1 $dry \
      </dev/null >"$QUELT_TMP/out" 2>"$QUELT_TMP/err"
    check_eq "a directory not writable $dry: status" "$?" 1
    check_eq "a directory not writable $dry: the reason" "$(cat "$QUELT_TMP/err")" \
      "quelt: Access denied at address 0012:0011
quelt: the directory $shared/ cannot be written (Permission denied); nothing written"
    check_eq "a directory not writable $dry: nothing left behind" "$(ls -A "$shared")" KORVANE.INI
    check_eq "a directory not writable $dry: the file untouched" "$(identity "$shared/KORVANE.INI")" "$before"
  done
  rm -rf "$shared"
else
  skip "a directory not writable: needs root and setpriv, to run the program as another user"
fi

# A directory on a read-only file system: a read-only bind mount of it in a
# mount namespace of its own where one may be made, else the system's
# answer EROFS to the look at the directory, made by strace.
dir=$(quelt_new_dir)
printf 'KORVANE Start-up file created/revised 01-01-2020\r\n&C 15,120,31\r\n' >"$dir/KORVANE.INI"
before=$(identity "$dir/KORVANE.INI")
read_only=""
for candidate in "unshare -m" "unshare -Urm"; do
  if $candidate sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1"' sh "$dir" 2>/dev/null; then
    read_only="$candidate, a read-only bind mount"
    break
  fi
done
if [ -n "$read_only" ]; then
  run_read_only() {
    env -i setsid ${read_only%%,*} sh -c \
      'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' sh "$dir" "$@"
  }
elif can_strace; then
  read_only="strace, EROFS for the look at the directory"
  run_read_only() {
    env -i setsid strace -f -qq -o /dev/null -e trace=faccessat,faccessat2 -e inject=faccessat,faccessat2:error=EROFS:when=1 -- "$@"
  }
fi
if [ -n "$read_only" ]; then
  for dry in "" --dry-run; do
    # shellcheck disable=SC2086
    run_read_only "$QUELT" -C "$dir" --display=multi --set A=1/1 $dry </dev/null >"$QUELT_TMP/out" 2>"$QUELT_TMP/err"
    check_eq "read-only file system $dry ($read_only): status" "$?" 1
    check_eq "read-only file system $dry: the refusal" "$(grep -v '^strace: ' "$QUELT_TMP/err")" \
      "quelt: Disk Write Protect at address 0012:0011
quelt: the directory $dir/ is on a read-only file system; nothing written"
    check_eq "read-only file system $dry: nothing on standard output" "$(cat "$QUELT_TMP/out")" ""
    check_eq "read-only file system $dry: nothing left behind" "$(ls -A "$dir")" KORVANE.INI
    check_eq "read-only file system $dry: the file untouched" "$(identity "$dir/KORVANE.INI")" "$before"
  done
else
  skip "a read-only file system: no mount namespace may be made here (unshare -m and -Urm refused) and strace cannot trace"
fi

# ----- --set --format=json: one object per run, keyed on by machines

dir=$(quelt_new_dir)
first=$(q -C "$dir" --display=multi --set C=15/1 --set H='9 on 1' --edit-mode=replace --format=json)
check_eq "json: status" "$?" 0
check_eq "json: one line, one object" "$(wc -l <<<"$first") $(jq -c type <<<"$first")" '1 "object"'
check_eq "json, first pass" "$(jq -c '[.file, .created, .changed, .dryRun, .error]' <<<"$first")" \
  "[\"$dir/KORVANE.INI\",true,true,false,null]"
check_eq "json, first pass: the changes" "$(jq -c '[.changes[] | [.item, .kind, .from, .to]]' <<<"$first")" \
  '[["C","multi",78,31],["H","multi",30,25],["edit-mode",null,"INSERT","REPLACE"]]'
second=$(q -C "$dir" --display=multi --set C=15/1 --set H='9 on 1' --edit-mode=replace --format=json)
check_eq "json, second pass: not changed" "$(jq -c '[.created, .changed, .changes]' <<<"$second")" '[false,false,[]]'
dry=$(q -C "$dir" --display=multi --set C=1/1 --format=json --dry-run)
check_eq "json, dry run: would change, says so" "$(jq -c '[.changed, .dryRun, .changes[0].to]' <<<"$dry")" '[true,true,17]'
check_eq "json, dry run: nothing written" "$(q -C "$dir" --display=multi --get C)" 15/1
