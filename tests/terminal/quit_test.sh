# Ending without writing: Esc at the menu of each editor, straight away or
# after an edit, leaves the working directory exactly as it was (a start-up
# file with comments and a stale KORVANE.XNI untouched, nothing added) and
# gives the terminal back. A number in the start-up file too large for 16
# bits stops the run with "Overflow" before any editor, the file unchanged.
source "$(dirname "$0")/../support/tmux_lib.sh"

# Every entry of the directory, itself included: name, mode, size, mtime to
# the nanosecond, and the contents' checksum (the directory's mtime shows a
# file made and removed again).
listing() {
  (cd "$1" && find . -printf '%p %m %s %T@ ' -exec sh -c 'test -f "$1" && md5sum <"$1" || echo dir' sh {} \; | sort)
}

# A working directory as a user might leave it, every mtime in the past so
# that a rewrite with the same contents still shows.
korvane_dir() {
  local dir
  dir=$(quelt_new_dir)
  printf '; set up for the office monitors\r\n&C 15,15,30\r\nREM old colours\r\n&b 7,7,7\r\n%%C\r\n\032' \
    >"$dir/KORVANE.INI"
  printf 'KORVANE Start-up file created/revised 01-02-2003\r\n&A 1,2,3\r\n' >"$dir/KORVANE.XNI"
  chmod 640 "$dir/KORVANE.INI"
  touch -d '2003-01-02 03:04:05.123456789' "$dir/KORVANE.INI" "$dir/KORVANE.XNI" "$dir"
  echo "$dir"
}

# reach_menu HOW DIR: "y" or "n" answers the question; "mono" runs as a
# monochrome display adapter, which asks nothing.
reach_menu() {
  if [ "$1" = mono ]; then quelt_start -t xterm-mono -d "$2"; else quelt_start -d "$2"; fi
  to_menu "$1"
}

menu_shows() { [ "$(grid_text "$1" "$2" "${#3}")" = "$3" ] && cursor_at_grid 16 "$4"; }

# Each case: how the menu is reached, the keys before Esc, and where the
# edit shows (row, column, text) once the menu waits again.
for case in "y||" "n||" "mono||" "y|F3 15 Enter Enter|5 30  15    1  X" "n|F3 112 Enter|5 30 112  X" \
  "mono|F7 9 Enter|9 49   9  X"; do
  IFS='|' read -r how keys shown <<<"$case"
  description="$how${keys:+, $keys}, Esc"
  if [ "$how" = mono ]; then menu_column=44; else menu_column=25; fi
  dir=$(korvane_dir)
  before=$(listing "$dir")
  reach_menu "$how" "$dir" || continue
  for key in $keys; do
    case $key in
      F* | Enter) send "$key" ;;
      *) send_text "$key" ;;
    esac
  done
  # The edit is done when its text shows and the menu waits again: the
  # text alone shows while the field is still open.
  row=16 column=$menu_column text=""
  [ -n "$shown" ] && { read -r row column _ <<<"$shown"; text=${shown#* * }; }
  wait_until "the menu after the edit" 5 menu_shows "$row" "$column" "$text" "$menu_column" || continue
  send Escape
  check_eq "$description: exit status" "$(wait_exit)" 0
  check_eq "$description: the directory as it was" "$(listing "$dir")" "$before"
  check_eq "$description: nothing on stderr" "$(quelt_stderr)" ""
  terminal_given_back "$description"
done

# The overflow stop comes while the file is read, after the title's key and
# before the monitor question: one key is all the run takes.
dir=$(quelt_new_dir)
printf '&C 4E4\r\n' >"$dir/KORVANE.INI"
touch -d '2003-01-02 03:04:05' "$dir/KORVANE.INI" "$dir"
before=$(listing "$dir")
quelt_start -d "$dir"
to_title && send x
check_eq "overflow: exit status" "$(wait_exit)" 1
message=$(quelt_stderr)
check "overflow: message ('$message')" grep -qxE 'Overflow at address [0-9A-F]{4}:[0-9A-F]{4}' <<<"$(head -n 1 <<<"$message")"
check_eq "overflow: where, on a second line" "$(sed -n 2p <<<"$message")" "KORVANE.INI, line 1: &C 4E4"
check_eq "overflow: two lines" "$(printf '%s\n' "$message" | wc -l)" 2
check_eq "overflow: the directory as it was" "$(listing "$dir")" "$before"
terminal_given_back "overflow"
