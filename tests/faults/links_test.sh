# Symbolic links and changes since the read, with real users: root, a user
# who owns a directory and plants links in it (4242), a user who runs the
# program there (4545), and a user of a shared group (65534).
#
#  - root in another user's directory, that user's link (direct, a chain, a
#    directory link) to a root-only file: refused at start, nothing touched;
#  - a user in another user's directory, that user's link to the first
#    user's own .profile: refused at start, .profile untouched;
#  - another user renames their link over KORVANE.INI between the vetting and
#    the opening (strace holds the opening), a run and --check, or over
#    root's own link before its text is read: the link's target is never
#    read;
#  - --check in a sticky directory on another user's link: refused with the
#    run's own words;
#  - a user's link to their own file in their own directory: root writes
#    through it, and the line after F10 names the file written, its link
#    text's control bytes and backslash escaped once; another user's link
#    of such a name refused, a run's and --check's second line naming it
#    escaped once;
#  - KORVANE.INI rewritten in place since it was read, its size kept and its
#    modification time put back with touch -d (by name, and through a
#    second hard link): refused; a chmod, a user attribute, a new hard link
#    since the read: written, the metadata kept;
#  - a link at KORVANE.LCK, and a lock file that cannot be made in a link
#    target's directory: the messages name the lock file and its directory;
#    a lock file left behind and held by another user: removing it lets the
#    next F10 through.
source "$(dirname "$0")/../support/tmux_lib.sh"
source "$(dirname "$0")/../support/other_users.sh"

needs links root setpriv strace setfattr getfattr flock

planter=4242 victim=4545 shared_group=4343 intruder=65534
chmod 711 "$QUELT_TMP"
as() { local uid=$1; shift; setpriv --reuid="$uid" --regid="$uid" --groups=$shared_group -- "$@"; }
launcher_as() { make_launcher "as-$1" "exec setpriv --reuid=$1 --regid=$1 --clear-groups -- \"\$REAL\" \"\$@\""; }

old_file=$QUELT_TMP/old.ini
write_whole_record "$old_file" $'KORVANE Start-up file created/revised 01-01-2020\r\n&A 5,5,45\r\n'
# The other writer's version: the same size, another value.
theirs=$QUELT_TMP/theirs.ini
write_whole_record "$theirs" $'KORVANE Start-up file created/revised 01-01-2020\r\n&A 7,7,77\r\n'
new_lines=$'&A 5,5,45\r.*&C 15,15,79\r'
holds_new() { grep -q "$new_lines" <(tr -d '\n' <"$1"); }

# A root-only file with start-up lines of its own, in a root-only directory.
rootonly=$QUELT_TMP/rootonly
mkdir -p "$rootonly"
chmod 700 "$rootonly"
write_whole_record "$rootonly/secret.ini" $'KORVANE Start-up file created/revised 03-03-2022\r\n&A 1,1,1\r\n; root only\r\n'
chmod 600 "$rootonly/secret.ini"
secret_state() { stat -c '%a %u:%g %s %Y %Z %i' "$rootonly/secret.ini"; md5sum <"$rootonly/secret.ini"; ls -A "$rootonly"; }
secret_before=$(secret_state)

names() { ls -A "$1" | tr '\n' ' '; }
lacks() { ! grep -q "$1" "$2"; }
stderr_lines() { quelt_stderr | grep -v '^strace: '; }
question_or_end() { ! quelt_running || screen_has "$QUELT_QUESTION"; }
# After the title: whether the editor, if one came, showed the root-only
# file's values (1 on 1 in row 1) sets secret_shown; the run is left by Esc.
look_for_secret() {
  wait_until "the question or the end" 5 question_or_end
  secret_shown=no
  if quelt_running; then
    send y
    wait_menu y
    [ "$(editor_rows | awk '$1 == 1 { print $2 "/" $3 }')" = 1/0 ] && secret_shown=yes
    send Escape
  fi
}
# From the title on: when an editor comes, a change and F10. Prints the status.
through_f10() {
  wait_for "Press any key" || return 1
  send x
  wait_until "the question or the end" 5 question_or_end || return 1
  if quelt_running; then
    send y
    wait_menu y && edit_and_write || return 1
  fi
  wait_exit 10
}
# LABEL STATUS MESSAGE DETAIL: the run ended with that error stop.
stopped_with() {
  check_eq "$1: exit status" "$2" 1
  check "$1: '$3'" grep -qxE "$3 at address [0-9A-F]{4}:[0-9A-F]{4}" <<<"$(stderr_lines | sed -n 1p)"
  check_contains "$1: the detail" "$(stderr_lines | sed -n 2p)" "$4"
}

# ----- root in another user's directory, through that user's links to a
# root-only file

for shape in "direct link" "chain of links" "directory link on the way"; do
  dir=$(dir_of $planter 755)
  case $shape in
    "direct link") as $planter ln -s "$rootonly/secret.ini" "$dir/KORVANE.INI" ;;
    "chain of links")
      as $planter ln -s hop1 "$dir/KORVANE.INI"
      as $planter ln -s "$dir/hop2" "$dir/hop1"
      as $planter ln -s "$rootonly/secret.ini" "$dir/hop2" ;;
    "directory link on the way")
      as $planter ln -s "$rootonly" "$dir/d"
      as $planter ln -s d/secret.ini "$dir/KORVANE.INI" ;;
  esac
  before=$(names "$dir")
  # quelt -C theirdir, from a directory of root's.
  quelt_start -d "$(quelt_new_dir)" -- -C "$dir"
  status=$(through_f10)
  stopped_with "root, $shape" "$status" "Access denied" \
    "KORVANE.INI -> $rootonly/secret.ini: the link KORVANE.INI, of user $planter, leads to a file of user 0 in a directory of user 0; not followed"
  check_eq "root, $shape: the root-only file untouched" "$(secret_state)" "$secret_before"
  check_eq "root, $shape: nothing made in their directory" "$(names "$dir")" "$before"
  figure "links: root, a $shape of user $planter to a root-only file" \
    "status $status, $(stderr_lines | sed -n 1p); root-only file $([ "$(secret_state)" = "$secret_before" ] && echo untouched || echo CHANGED)"
done

# ----- a user in another user's directory, through that user's link to the
# first user's own .profile

home=$(dir_of $victim 700)
printf 'export PATH=/usr/bin:/bin\n' >"$home/.profile"
chown $victim:$victim "$home/.profile"
profile_state() { stat -c '%a %u:%g %s %Y %i' "$home/.profile"; cat "$home/.profile"; names "$home"; }
profile_before=$(profile_state)
dir=$(dir_of $planter 755)
as $planter ln -s "$home/.profile" "$dir/KORVANE.INI"
start_via "$(launcher_as $victim)" -d "$dir"
status=$(through_f10)
stopped_with "user's .profile" "$status" "Access denied" \
  "the link KORVANE.INI, of user $planter, leads to a file of user $victim in a directory of user $victim; not followed"
check_eq "user's .profile: untouched" "$(profile_state)" "$profile_before"
figure "links: user $victim in a directory of user $planter, their link to $victim's .profile" \
  "status $status, $(stderr_lines | sed -n 1p); .profile $([ "$(profile_state)" = "$profile_before" ] && echo untouched || echo REPLACED)"

# ----- another user's link renamed over KORVANE.INI between the vetting and
# the opening, in a group-writable directory; strace holds the first opening
# of KORVANE.INI 1.5 s, and the link goes in as soon as it has begun

race_dir() {
  local dir
  dir=$(dir_of 0:$shared_group 770)
  cp "$old_file" "$dir/KORVANE.INI"
  as $intruder ln -s "$rootonly/secret.ini" "$dir/.evil"
  echo "$dir"
}
race_log=$QUELT_TMP/race.log
opening_begun() { grep -q 'openat(.*"KORVANE.INI"' "$race_log" 2>/dev/null; }
swap_in_link() {
  wait_until "the opening of KORVANE.INI" 10 opening_begun || return 1
  as $intruder mv -fT "$1/.evil" "$1/KORVANE.INI"
}
held_open='-e inject=openat:delay_enter=1500000:when=1'

dir=$(race_dir)
: >"$race_log"
start_via "$(make_launcher race "exec strace -f -qq -o $(printf %q "$race_log") -P KORVANE.INI $held_open -- \"\$REAL\" \"\$@\"")" -d "$dir"
wait_for "Press any key" && send x
swap_in_link "$dir"
look_for_secret
status=$(wait_exit 10)
# The name is looked at afresh after the swap, so the refusal is the link
# rule's own, naming the link found there.
stopped_with "rename race, a run" "$status" "Access denied" \
  "the link KORVANE.INI, of user $intruder, leads to a file of user 0 in a directory of user 0; not followed"
check_eq "rename race, a run: the root-only file's values never shown" "$secret_shown" no
figure "links: another user's link renamed over KORVANE.INI while it is opened, a run" \
  "status $status, $(stderr_lines | sed -n 1p); root-only values shown: $secret_shown"

dir=$(race_dir)
: >"$race_log"
(cd "$dir" && exec strace -f -qq -o "$race_log" -P KORVANE.INI $held_open -- "$QUELT" --check \
  >"$QUELT_TMP/check.out" 2>"$QUELT_TMP/check.err") &
check_pid=$!
swap_in_link "$dir"
wait "$check_pid"
status=$?
check_eq "rename race, --check: exit status" "$status" 1
check "rename race, --check: not one line of the root-only file" lacks 'root only\|&A 1,1,1' "$QUELT_TMP/check.out"
check_contains "rename race, --check: why" "$(grep -v '^strace: ' "$QUELT_TMP/check.err")" \
  "the link KORVANE.INI, of user $intruder, leads to a file of user 0 in a directory of user 0; not followed"
figure "links: another user's link renamed over KORVANE.INI while it is opened, --check" \
  "status $status; root-only lines printed: $(grep -c 'root only\|&A 1,1,1' "$QUELT_TMP/check.out")"

# ----- KORVANE.INI root's own link, and another user's link renamed over
# it between the look at it and the reading of its text (strace holds the
# first call on the link after the look 1.5 s): the text read is vetted by
# the owner of the link it came from

dir=$(dir_of 0:$shared_group 770)
cp "$old_file" "$dir/OWN.INI"
ln -s OWN.INI "$dir/KORVANE.INI"
as $intruder ln -s "$rootonly/secret.ini" "$dir/.evil"
: >"$race_log"
held_link='-e inject=readlinkat:delay_enter=1500000:when=1 -e inject=openat:delay_enter=1500000:when=1'
start_via "$(make_launcher link-race "exec strace -f -qq -o $(printf %q "$race_log") -P KORVANE.INI $held_link -- \"\$REAL\" \"\$@\"")" -d "$dir"
link_looked_at() { grep -qE '(readlinkat|openat)\(.*"KORVANE.INI"' "$race_log" 2>/dev/null; }
wait_for "Press any key" && send x
wait_until "the look at the link" 10 link_looked_at && as $intruder mv -fT "$dir/.evil" "$dir/KORVANE.INI"
look_for_secret
status=$(wait_exit 10)
stopped_with "link swapped before its text is read" "$status" "Access denied" \
  "the link KORVANE.INI, of user $intruder, leads to a file of user 0 in a directory of user 0; not followed"
check_eq "link swapped before its text is read: the root-only file's values never shown" "$secret_shown" no
figure "links: another user's link renamed over root's own link before its text is read" \
  "status $status, $(stderr_lines | sed -n 1p); root-only values shown: $secret_shown"

# ----- --check in a sticky directory on another user's link: what a run refuses

dir=$(dir_of 0 1777)
as $intruder ln -s "$rootonly/secret.ini" "$dir/KORVANE.INI"
refusal="the link KORVANE.INI, of user $intruder, leads to a file of user 0 in a directory of user 0; not followed"
"$QUELT" -C "$dir" --check >"$QUELT_TMP/check.out" 2>"$QUELT_TMP/check.err"
status=$?
check_eq "--check, sticky directory: exit status" "$status" 1
check "--check, sticky directory: not one line of the root-only file" lacks 'root only\|&A 1,1,1' "$QUELT_TMP/check.out"
check "--check, sticky directory: the message" grep -qxE "quelt: Access denied at address [0-9A-F]{4}:[0-9A-F]{4}" \
  <(sed -n 1p "$QUELT_TMP/check.err")
quelt_start -d "$dir"
status_run=$(through_f10)
stopped_with "a run, sticky directory" "$status_run" "Access denied" "$refusal"
# The run's two lines, each after the program's name, the file named by the
# path -C gave.
check_eq "--check, sticky directory: the run's own two lines" "$(cat "$QUELT_TMP/check.err")" \
  "$(stderr_lines | sed -e 's/^/quelt: /' -e "2s|^quelt: KORVANE.INI|quelt: $dir/KORVANE.INI|")"
figure "links: --check on another user's link in a sticky directory" \
  "status $status; root-only lines printed: $(grep -c 'root only\|&A 1,1,1' "$QUELT_TMP/check.out")"

# ----- a user's link to their own file in their own directory: root writes
# through it; the line after F10 names the file written, escaped

dir=$(dir_of $planter 755)
odd=$'d\e]2;pwned\a\\b'
odd_shown='d\x1B]2;pwned\x07\x5Cb'
mkdir "$dir/$odd"
cp "$old_file" "$dir/$odd/target.ini"
chown $planter:$planter "$dir/$odd" "$dir/$odd/target.ini"
chmod 640 "$dir/$odd/target.ini"
as $planter ln -s "$odd/target.ini" "$dir/KORVANE.INI"
start_via "$(make_launcher stdout 'exec "$REAL" "$@" >"$STDOUT_FILE"')" -e "STDOUT_FILE=$QUELT_TMP/f10.out" -d "$dir"
status=$(through_f10)
check_eq "through the owner's own link: F10" "$status" 0
check "through the owner's own link: the target is the new file" holds_new "$dir/$odd/target.ini"
check "through the owner's own link: the link stays" test -L "$dir/KORVANE.INI"
check_eq "through the owner's own link: the target's owner and bits" "$(stat -c '%a %u' "$dir/$odd/target.ini")" "640 $planter"
check_eq "through the owner's own link: the line after F10" "$(cat "$QUELT_TMP/f10.out")" \
  "quelt: wrote $dir/$odd_shown/target.ini through the link $dir/KORVANE.INI"
check "through the owner's own link: no control byte on standard output" lacks $'[\e\a]' "$QUELT_TMP/f10.out"
figure "links: root through user $planter's link to their own file, the line after F10" "$(sed "s|$QUELT_TMP|TMP|g" "$QUELT_TMP/f10.out")"

# ----- root's own link to another user's link of such a name, which leads
# to the root-only file: refused by a run and by --check, the second line
# naming that link with its bytes escaped once

dir=$(dir_of $planter 755)
as $planter ln -s "$rootonly/secret.ini" "$dir/$odd"
ln -s "$odd" "$dir/KORVANE.INI"
refusal="KORVANE.INI -> $rootonly/secret.ini: the link $odd_shown, of user $planter, leads to a file of user 0 in a directory of user 0; not followed"
"$QUELT" -C "$dir" --check >"$QUELT_TMP/check.out" 2>"$QUELT_TMP/check.err"
check_eq "a link of a hostile name, --check: exit status" "$?" 1
check_eq "a link of a hostile name, --check: the second line" "$(sed -n 2p "$QUELT_TMP/check.err")" "quelt: $dir/$refusal"
quelt_start -d "$dir"
status=$(through_f10)
stopped_with "a link of a hostile name, a run" "$status" "Access denied" "$refusal"
check_eq "a link of a hostile name, a run: the second line exactly" "$(stderr_lines | sed -n 2p)" "$refusal"
check "a link of a hostile name: no control byte on standard error" lacks $'[\e\a]' "$QUELT_META/stderr"
check_eq "a link of a hostile name: the root-only file untouched" "$(secret_state)" "$secret_before"

# ----- changed since it was read: rewritten in place, the size kept and
# the modification time put back, by name or through a second hard link

for way in "by name" "through a hard link"; do
  dir=$(dir_of 0 755)
  cp "$old_file" "$dir/KORVANE.INI"
  written=$dir/KORVANE.INI
  if [ "$way" != "by name" ]; then
    ln "$dir/KORVANE.INI" "$dir/OTHER.INI"
    written=$dir/OTHER.INI
  fi
  quelt_start -d "$dir"
  to_menu y || { fail "$way: no editor"; continue; }
  before=$(stat -c '%s %i %y' "$dir/KORVANE.INI")
  modified=$(stat -c %y "$dir/KORVANE.INI")
  cat "$theirs" 1<>"$written"
  touch -d "$modified" "$written"
  check_eq "rewritten $way: size, inode and modification time as read" "$(stat -c '%s %i %y' "$dir/KORVANE.INI")" "$before"
  edit_and_write
  expect_stop "rewritten $way" "File already exists" \
    "KORVANE.INI: changed since it was read; the new settings are in KORVANE.XNI"
  check "rewritten $way: KORVANE.INI keeps the other writer's bytes" cmp -s "$dir/KORVANE.INI" "$theirs"
  check "rewritten $way: KORVANE.XNI holds the new settings" holds_new "$dir/KORVANE.XNI"
  figure "links: KORVANE.INI rewritten in place $way, mtime put back (touch -d)" \
    "${STOP_LINE:-status $(cat "$QUELT_META/status")}; the other writer's bytes kept: $(cmp -s "$dir/KORVANE.INI" "$theirs" && echo yes || echo NO)"
done

# ----- only its status changed since it was read: written, metadata kept

for change in chmod setfattr "hard link"; do
  dir=$(dir_of 0 755)
  cp "$old_file" "$dir/KORVANE.INI"
  chmod 644 "$dir/KORVANE.INI"
  quelt_start -d "$dir"
  to_menu y || { fail "$change: no editor"; continue; }
  case $change in
    chmod) chmod 600 "$dir/KORVANE.INI" ;;
    setfattr) setfattr -n user.x -v 1 "$dir/KORVANE.INI" ;;
    "hard link") ln "$dir/KORVANE.INI" "$dir/EXTRA.INI" ;;
  esac
  edit_and_write
  status=$(wait_exit)
  check_eq "$change since the read: F10" "$status" 0
  check "$change since the read: the new file" holds_new "$dir/KORVANE.INI"
  case $change in
    chmod) kept=$(stat -c %a "$dir/KORVANE.INI"); check_eq "chmod since the read: the new bits kept" "$kept" 600 ;;
    setfattr)
      kept=$(getfattr -n user.x --only-values --absolute-names "$dir/KORVANE.INI" 2>/dev/null)
      check_eq "setfattr since the read: the attribute kept" "$kept" 1 ;;
    "hard link")
      kept=$(cmp -s "$dir/EXTRA.INI" "$old_file" && echo "EXTRA.INI old" || echo "EXTRA.INI CHANGED")
      check_eq "hard link since the read: the other name keeps the old file" "$kept" "EXTRA.INI old" ;;
  esac
  figure "links: $change since the read" "status $status; kept: $kept"
done

# ----- the lock file: a link in its place, and a directory where it cannot be made

dir=$(dir_of 0 1777)
cp "$old_file" "$dir/KORVANE.INI"
printf 'outside\n' >"$QUELT_TMP/outside.txt"
as $intruder ln -s "$QUELT_TMP/outside.txt" "$dir/KORVANE.LCK"
quelt_start -d "$dir"
to_menu y && edit_and_write
expect_stop "a link at KORVANE.LCK" "File already exists" \
  "the lock file KORVANE.LCK in the current directory: a symbolic link, not followed"
check "a link at KORVANE.LCK: KORVANE.INI is the old file" cmp -s "$dir/KORVANE.INI" "$old_file"
check_eq "a link at KORVANE.LCK: the link's target untouched" "$(cat "$QUELT_TMP/outside.txt")" outside
figure "links: another user's link at KORVANE.LCK" "$STOP_LINE"

# The user's own link into a directory of root's, where the user may write
# the file but not make the lock file.
target_dir=$(dir_of 0 755)
cp "$old_file" "$target_dir/target.ini"
chmod 666 "$target_dir/target.ini"
dir=$(dir_of $victim 755)
as $victim ln -s "$target_dir/target.ini" "$dir/KORVANE.INI"
start_via "$(launcher_as $victim)" -d "$dir"
to_menu y && edit_and_write
expect_stop "no lock file in the link target's directory" "Access denied" \
  "the lock file KORVANE.LCK in the link target's directory $target_dir/: Permission denied"
check "no lock file in the link target's directory: the target untouched" cmp -s "$target_dir/target.ini" "$old_file"
figure "links: user $victim's own link into a directory where no lock file can be made" "$STOP_LINE"

# A lock file left behind (the run that made it was killed) and held by
# another user, as anyone who can read it may: removing it lets F10 through.
dir=$(dir_of 0 1777)
cp "$old_file" "$dir/KORVANE.INI"
: >"$dir/KORVANE.LCK"
chmod 444 "$dir/KORVANE.LCK"
as $intruder flock "$dir/KORVANE.LCK" sleep 30 &
holder=$!
wait_until "the other user's lock" 5 sh -c "! flock -n $(printf %q "$dir/KORVANE.LCK") true"
quelt_start -d "$dir"
to_menu y || fail "stale lock: no editor"
rm -f "$dir/KORVANE.LCK"
edit_and_write
status=$(wait_exit 15)
check_eq "a held lock file removed: F10" "$status" 0
check "a held lock file removed: the new file" holds_new "$dir/KORVANE.INI"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
figure "links: a left-behind KORVANE.LCK held by user $intruder, removed before F10" "status $status"
