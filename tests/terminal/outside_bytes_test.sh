# Bytes from outside the program never reach the terminal as they are: a
# start-up file's line in the Overflow stop, the file name and lines given
# to --check, a symbolic link's text in F10's message and the directory's
# name in "wrote ...", each holding a title change (OSC 2), a colour (CSI),
# a one-byte C1 CSI (9Bh) and bytes that are no UTF-8. In tmux the pane's
# title stays as it was, and standard output and standard error hold only
# printable ASCII, the hostile bytes as \xNN. Printable UTF-8 in a name is
# shown as it is under a UTF-8 locale and escaped under the C locale.
source "$(dirname "$0")/../support/tmux_lib.sh"

hostile=$'\e]2;pwned\a \e[31mred \x9b31m \xff\xc3'
shown='\x1B]2;pwned\x07 \x1B[31mred \x9B31m \xFF\xC3'
kept_title=quelt-title-kept

# The pane's title is set first, on the same terminal; standard output goes
# to the pane and, for the checks, to a file.
launcher=$(make_launcher tee-stdout "printf '\\033]2;%s\\007' $kept_title" 'set -o pipefail' \
  '"$REAL" "$@" | tee "$QUELT_STDOUT"' 'exit "${PIPESTATUS[0]}"')
stdout_file() { echo "$QUELT_TMP/stdout.$QUELT_RUNS"; }

start() { start_via "$launcher" -e "QUELT_STDOUT=$QUELT_TMP/stdout.$((QUELT_RUNS + 1))" "$@"; }

# Only printable ASCII and line ends in FILE.
printable_only() { ! LC_ALL=C grep -q '[^[:print:]]' "$1"; }

# After a run: the pane showed all the program said, and its title is the
# one set before the run.
after_run() {
  local label=$1
  wait_for "quelt-ended" || return 1
  check_eq "$label: the pane's title unchanged" "$(pane_flag pane_title)" "$kept_title"
  check "$label: standard error printable" printable_only "$QUELT_META/stderr"
  check "$label: standard output printable" printable_only "$(stdout_file)"
}

# ----- the Overflow line of a run

dir=$(quelt_new_dir)
printf '&A 99999 %s\r\n' "$hostile" >"$dir/KORVANE.INI"
start -d "$dir"
to_title && send x
check_eq "Overflow line: exit status" "$(wait_exit)" 1
check_eq "Overflow line: the second line, escaped" "$(sed -n 2p "$QUELT_META/stderr")" "KORVANE.INI, line 1: &A 99999 $shown"
after_run "Overflow line"
check "Overflow line: shown so in the pane" screen_has "KORVANE.INI, line 1: &A 99999 \\x1B]2;pwned"

# ----- --check: a file name and lines from outside

dir=$(quelt_new_dir)
name="odd$hostile.ini"
printf '; %s\r\n&B 1,2,3\r\n' "$hostile" >"$dir/$name"
start -d "$dir" -- --check "$name"
check_eq "--check: exit status" "$(wait_exit)" 0
check_eq "--check: the name, escaped" "$(sed -n 1p "$(stdout_file)")" "odd$shown.ini"
check_eq "--check: the line, escaped" "$(sed -n 2p "$(stdout_file)")" "     1  ; $shown"
after_run "--check"

# ----- a symbolic link's text in F10's message: the user's own link to a
# read-only file in a directory whose name is hostile

dir=$(quelt_new_dir)
mkdir "$dir/$hostile"
printf '&A 5,5,45\r\n\032' >"$dir/$hostile/target.ini"
chmod 444 "$dir/$hostile/target.ini"
ln -s "$hostile/target.ini" "$dir/KORVANE.INI"
start -d "$dir"
to_menu y && send F10
check_eq "link text: exit status" "$(wait_exit)" 1
check_eq "link text: the second line, escaped" "$(sed -n 2p "$QUELT_META/stderr")" \
  "KORVANE.INI -> $shown/target.ini: read-only; the new settings are in $shown/KORVANE.XNI"
after_run "link text"

# ----- the directory's name in "wrote ..."

dir="$QUELT_TMP/$hostile"
mkdir "$dir"
start -d "$dir"
to_menu y && send F10
check_eq "wrote: exit status" "$(wait_exit)" 0
check_eq "wrote: the name, escaped" "$(cat "$(stdout_file)")" "quelt: wrote $(cd "$QUELT_TMP" && pwd -P)/$shown/KORVANE.INI"
after_run "wrote"

# ----- printable UTF-8 in a name: as it is under a UTF-8 locale, escaped
# under the C locale; the same for a directory that -C cannot enter

dir=$(quelt_new_dir)
printf '&B 1,2,3\r\n' >"$dir/café.ini"
for case in "C.UTF-8|café.ini" 'C|caf\xC3\xA9.ini'; do
  locale=${case%%|*}
  out=$(cd "$dir" && LC_ALL=$locale "$QUELT" --check café.ini)
  check_eq "UTF-8 name under LC_ALL=$locale" "$(head -n 1 <<<"$out")" "${case#*|}"
done
message=$(LC_ALL=C.UTF-8 "$QUELT" -C "$dir/$hostile" 2>&1)
check_eq "-C, a directory that is not there" "$message" \
  "quelt: cannot change to directory '$dir/$shown': No such file or directory"
