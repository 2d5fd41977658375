# A system without /proc (a chroot, a rescue shell, a minimal container):
# in a mount namespace of its own with /proc unmounted, --check, --get,
# --set and F10 read an existing KORVANE.INI and revise it, as root and as
# a user (who cannot name an unnamed lock file without /proc), and --set
# creates the first file; nothing but KORVANE.INI is left.
source "$(dirname "$0")/../support/tmux_lib.sh"

needs "no /proc" root setpriv unshare
source "$(dirname "$0")/../support/other_users.sh"

user=4242
old_file=$QUELT_TMP/old.ini
printf 'KORVANE Start-up file created/revised 01-01-2020\r\n&A 5,5,45\r\n\032' >"$old_file"

# Whether a mount namespace without /proc can be had here at all.
if ! unshare --mount sh -c 'umount -l /proc && ! test -e /proc/self' 2>/dev/null; then
  skip "no /proc: no mount namespace in which /proc can be unmounted (unshare --mount)"
  exit 77
fi

# without_proc COMMAND...: COMMAND in a mount namespace without /proc.
without_proc() { unshare --mount sh -c 'umount -l /proc && exec "$@"' sh "$@"; }
names_in() { ls -A "$1" | tr '\n' ' ' | sed 's/ $//'; }
holds() { tr -d '\r' <"$1/KORVANE.INI" 2>/dev/null | grep -qx "$2"; }

# trial WHO UID: the five ways in, without /proc, as UID (0: root).
trial() {
  local who=$1 uid=$2 dir out status
  local -a run=()
  [ "$uid" = 0 ] || run=(setpriv --reuid="$uid" --regid="$uid" --clear-groups --)
  dir=$(dir_of "$uid" 755)
  cp "$old_file" "$dir/KORVANE.INI"
  chown "$uid" "$dir/KORVANE.INI"

  trial_begin "$who"
  out=$(without_proc "${run[@]}" "$QUELT" --check "$dir/KORVANE.INI" </dev/null 2>&1)
  status=$?
  check_eq "$who, no /proc: --check reads the file ($(tail -n 2 <<<"$out"))" "$status" 0
  trial_end
  trial_begin "$who"
  out=$(without_proc "${run[@]}" "$QUELT" -C "$dir" --display=multi --get A </dev/null 2>&1)
  check_eq "$who, no /proc: --get reads the file" "$out" 13/2
  trial_end
  trial_begin "$who"
  out=$(without_proc "${run[@]}" "$QUELT" -C "$dir" --display=multi --set A=15/1 </dev/null 2>&1)
  status=$?
  check_eq "$who, no /proc: --set revises the file ($out)" "$status" 0
  check "$who, no /proc: the new value is in" holds "$dir" '&A 5,5,31'
  check_eq "$who, no /proc: only KORVANE.INI after --set" "$(names_in "$dir")" KORVANE.INI
  trial_end
  rm -f "$dir/KORVANE.INI"
  trial_begin "$who"
  out=$(without_proc "${run[@]}" "$QUELT" -C "$dir" --display=multi --set A=15/1 </dev/null 2>&1)
  status=$?
  check_eq "$who, no /proc: --set creates the file ($out)" "$status" 0
  check "$who, no /proc: the value is in" holds "$dir" '&A 7,7,31'
  check_eq "$who, no /proc: only KORVANE.INI after the creation" "$(names_in "$dir")" KORVANE.INI
  trial_end

  # F10 through the screen, on the old file again.
  cp "$old_file" "$dir/KORVANE.INI"
  chown "$uid" "$dir/KORVANE.INI"
  local launcher
  launcher=$(make_launcher "noproc-$uid" \
    "exec unshare --mount sh -c 'umount -l /proc && exec \"\$@\"' sh ${run[*]} \"\$REAL\"")
  trial_begin "$who"
  start_via "$launcher" -d "$dir"
  if to_menu y && edit_and_write; then
    check_eq "$who, no /proc: F10 revises the file ($(quelt_stderr | tr '\n' ' '))" "$(wait_exit)" 0
    check "$who, no /proc: F10's file holds the change" \
      grep -q '&A 5,5,45.*&C 15,15,' <(tr -d '\r\n' <"$dir/KORVANE.INI")
  else
    fail "$who, no /proc: the screen did not come ($(quelt_stderr | tr '\n' ' '))"
  fi
  check_eq "$who, no /proc: only KORVANE.INI after F10" "$(names_in "$dir")" KORVANE.INI
  trial_end
  tally "$who" "no /proc, $who: --check, --get, --set revising and creating, F10"
}

trial root 0
trial "a user" "$user"
