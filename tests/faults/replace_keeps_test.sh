# What F10 keeps and what it refuses, through the real program and real
# users: a KORVANE.INI changed since it was read (written in place, or
# renamed over by a copy of the same size and time) is not replaced; the
# new file keeps the old one's owner and group (root writing a user's
# file), its access ACL and user attributes (the user writing their own),
# its bits but not set-user-ID and set-group-ID; another hard link of the
# old file keeps the old content; a user's link to their own file in their
# own directory is written through by root, its target keeping what it had;
# a link that another user put in a shared directory is refused, at start
# and at F10, and nothing is touched.
source "$(dirname "$0")/../support/tmux_lib.sh"

needs keeps root setpriv setfacl getfacl setfattr getfattr

user=4242 shared_group=4343 intruder=65534
chmod 711 "$QUELT_TMP"
as_user=$(make_launcher user "exec setpriv --reuid=$user --regid=$user --groups=$shared_group -- \"\$REAL\"")
as_intruder() { setpriv --reuid=$intruder --regid=$intruder --groups=$shared_group -- "$@"; }

old_file=$QUELT_TMP/old.ini
printf 'KORVANE Start-up file created/revised 01-01-2020\r\n&A 5,5,45\r\n\032' >"$old_file"
new_lines=$'&A 5,5,45\r.*&C 15,15,79\r'

# A directory of OWNER with MODE holding the old file as KORVANE.INI.
dir_with_old() {
  local owner=$1 mode=$2 dir
  dir=$(quelt_new_dir)
  cp "$old_file" "$dir/KORVANE.INI"
  chown "$owner" "$dir" "$dir/KORVANE.INI"
  chmod "$mode" "$dir"
  echo "$dir"
}
holds_new() { grep -q "$new_lines" <(tr -d '\n' <"$1"); }
whole_records() { [ -s "$1" ] && [ $(($(stat -c %s "$1") % 128)) -eq 0 ]; }
only_names() { check_eq "$1: names left" "$(ls -A "$2" | tr '\n' ' ')" "$3"; }
# The program in DIR (as LAUNCHER when given) up to F10; prints the status.
write_in() {
  local dir=$1 launcher=${2:-}
  if [ -n "$launcher" ]; then start_via "$launcher" -d "$dir"; else quelt_start -d "$dir"; fi
  to_menu y && edit_and_write || { fail "no F10 in $dir"; return 1; }
}
mode_owner() { stat -c '%a %u:%g' "$1"; }

# ----- changed since it was read: two ways, the same refusal

changed_in_place() { printf 'KORVANE Start-up file created/revised 02-02-2021\r\n&B 9,9,9\r\n\032' >"$1/KORVANE.INI"; }
# A copy of the same bytes and time under a new inode: only its identity differs.
renamed_over() { cp -p "$1/KORVANE.INI" "$1/copy.tmp" && mv -f "$1/copy.tmp" "$1/KORVANE.INI"; }
for change in changed_in_place renamed_over; do
  dir=$(dir_with_old 0 755)
  quelt_start -d "$dir"
  to_menu y || { fail "$change: no editor"; continue; }
  $change "$dir"
  cp -p "$dir/KORVANE.INI" "$QUELT_TMP/changed"
  edit_and_write
  expect_stop "$change" "File already exists" \
    "KORVANE.INI: changed since it was read; the new settings are in KORVANE.XNI"
  check "$change: KORVANE.INI is the other program's file" cmp -s "$dir/KORVANE.INI" "$QUELT_TMP/changed"
  check "$change: KORVANE.XNI holds the new settings" holds_new "$dir/KORVANE.XNI"
  check "$change: KORVANE.XNI is complete" whole_records "$dir/KORVANE.XNI"
  only_names "$change" "$dir" "KORVANE.INI KORVANE.XNI "
  figure "keeps: KORVANE.INI ${change//_/ } since it was read" "$STOP_LINE; KORVANE.INI theirs: $(cmp -s "$dir/KORVANE.INI" "$QUELT_TMP/changed" && echo yes || echo NO)"
done

# ----- root writes a user's file: owner, group and bits stay the user's

dir=$(dir_with_old "$user:$shared_group" 755)
chmod 640 "$dir/KORVANE.INI"
write_in "$dir"
check_eq "owner as root: F10" "$(wait_exit)" 0
check "owner as root: the new file" holds_new "$dir/KORVANE.INI"
check_eq "owner as root: owner, group and bits" "$(mode_owner "$dir/KORVANE.INI")" "640 $user:$shared_group"
figure "keeps: root's F10 on a user's file (640 $user:$shared_group)" "$(mode_owner "$dir/KORVANE.INI")"

# ----- the user's own file with an ACL and user attributes

dir=$(dir_with_old "$user:$user" 755)
setfacl -m "u:$intruder:r,g:$shared_group:rw" "$dir/KORVANE.INI"
setfattr -n user.origin -v "set up by hand" "$dir/KORVANE.INI"
setfattr -n user.empty "$dir/KORVANE.INI"
acl_before=$(getfacl -cp "$dir/KORVANE.INI" 2>/dev/null)
attrs_before=$(getfattr -d -m '^user\.' --absolute-names "$dir/KORVANE.INI" | sed 1d)
write_in "$dir" "$as_user"
check_eq "ACL and attributes: F10" "$(wait_exit)" 0
check "ACL and attributes: the new file" holds_new "$dir/KORVANE.INI"
check_eq "ACL and attributes: the ACL" "$(getfacl -cp "$dir/KORVANE.INI" 2>/dev/null)" "$acl_before"
check_eq "ACL and attributes: the user attributes" \
  "$(getfattr -d -m '^user\.' --absolute-names "$dir/KORVANE.INI" | sed 1d)" "$attrs_before"
check_eq "ACL and attributes: the owner" "$(stat -c %u "$dir/KORVANE.INI")" "$user"
figure "keeps: the user's F10 on a file with an ACL and user attributes" \
  "ACL $(getfacl -cp "$dir/KORVANE.INI" 2>/dev/null | tr '\n' ' '); $(getfattr -d -m '^user\.' --absolute-names "$dir/KORVANE.INI" | sed 1d | tr '\n' ' ')"

# ----- set-user-ID and set-group-ID are not carried over

dir=$(dir_with_old 0 755)
chmod 6755 "$dir/KORVANE.INI"
write_in "$dir"
check_eq "set-ID bits: F10" "$(wait_exit)" 0
check_eq "set-ID bits: dropped, the rest kept" "$(stat -c %a "$dir/KORVANE.INI")" 755
figure "keeps: an old file of mode 6755" "new file $(stat -c %a "$dir/KORVANE.INI")"

# ----- another hard link of the old file keeps the old content

dir=$(dir_with_old 0 755)
ln "$dir/KORVANE.INI" "$dir/OTHER.INI"
write_in "$dir"
check_eq "hard link: F10" "$(wait_exit)" 0
check "hard link: KORVANE.INI is the new file" holds_new "$dir/KORVANE.INI"
check "hard link: the other name keeps the old content" cmp -s "$dir/OTHER.INI" "$old_file"
check_eq "hard link: the other name's count" "$(stat -c %h "$dir/OTHER.INI")" 1
figure "keeps: an old file with a second hard link" \
  "KORVANE.INI new, OTHER.INI $(cmp -s "$dir/OTHER.INI" "$old_file" && echo "keeps the old content" || echo CHANGED)"

# ----- root writes through a link the directory's owner made to their own
# file in their own directory: the target is replaced in its own directory
# and keeps its owner, bits and ACL

dir=$(quelt_new_dir)
elsewhere=$(quelt_new_dir)
chown "$user" "$dir" "$elsewhere"
chmod 755 "$dir" "$elsewhere"
cp "$old_file" "$elsewhere/target.ini"
chown "$user:$user" "$elsewhere/target.ini"
chmod 600 "$elsewhere/target.ini"
setfacl -m "g:$shared_group:r" "$elsewhere/target.ini"
acl_before=$(getfacl -cp "$elsewhere/target.ini" 2>/dev/null)
target_before=$(mode_owner "$elsewhere/target.ini")
setpriv --reuid=$user --regid=$user --clear-groups -- ln -s ../"$(basename "$elsewhere")"/target.ini "$dir/KORVANE.INI"
write_in "$dir"
check_eq "link of the directory's owner: F10" "$(wait_exit)" 0
check "link of the directory's owner: the link stays" test -L "$dir/KORVANE.INI"
check "link of the directory's owner: the target is the new file" holds_new "$elsewhere/target.ini"
check_eq "link of the directory's owner: the target's owner and bits" \
  "$(mode_owner "$elsewhere/target.ini")" "$target_before"
check_eq "link of the directory's owner: the target's ACL" "$(getfacl -cp "$elsewhere/target.ini" 2>/dev/null)" "$acl_before"
only_names "link of the directory's owner" "$elsewhere" "target.ini "
figure "keeps: root's F10 through a link of the directory's owner" \
  "link kept; target $(mode_owner "$elsewhere/target.ini"), ACL $(getfacl -cp "$elsewhere/target.ini" 2>/dev/null | tr '\n' ' ')"

# ----- a link another user put in a shared directory is refused

outside=$(quelt_new_dir)
chmod 755 "$outside"
printf 'KORVANE Start-up file created/revised 03-03-2022\r\n&A 1,1,1\r\n\032' >"$outside/secret.ini"
chmod 644 "$outside/secret.ini"
outside_state() { stat -c '%a %u:%g %s %Y %Z %i' "$outside/secret.ini"; cat "$outside/secret.ini"; }
outside_before=$(outside_state)

# At start: the link is there when the program starts.
dir=$(quelt_new_dir)
chmod 1777 "$dir"
as_intruder ln -s "$outside/secret.ini" "$dir/KORVANE.INI"
quelt_start -d "$dir"
wait_for "Press any key" && send x
expect_stop "foreign link at start" "Access denied" "the link KORVANE.INI, of user $intruder, leads to a file of user 0 in a directory of user 0; not followed"
check_eq "foreign link at start: the target untouched" "$(outside_state)" "$outside_before"
only_names "foreign link at start" "$dir" "KORVANE.INI "
figure "keeps: a link of user $intruder in a sticky directory, at start" "$STOP_LINE; nothing touched"

# At F10: the file read at start is put aside for the link in between.
dir=$(dir_with_old "0:$shared_group" 770)
quelt_start -d "$dir"
if to_menu y; then
  as_intruder sh -c 'ln -s "$1" "$2/evil" && mv -fT "$2/evil" "$2/KORVANE.INI"' sh "$outside/secret.ini" "$dir"
  edit_and_write
  expect_stop "foreign link at F10" "Access denied" "the link KORVANE.INI, of user $intruder, leads to a file of user 0 in a directory of user 0; not followed"
  check_eq "foreign link at F10: the target untouched" "$(outside_state)" "$outside_before"
  check_eq "foreign link at F10: the link left as it is" "$(readlink "$dir/KORVANE.INI")" "$outside/secret.ini"
  only_names "foreign link at F10" "$dir" "KORVANE.INI "
  only_names "foreign link at F10, the target's directory" "$outside" "secret.ini "
  figure "keeps: a link of user $intruder put in a shared directory before F10" "$STOP_LINE; nothing touched"
else
  fail "foreign link at F10: no editor"
fi
