# Without a usable full-screen terminal the program says why in one line on
# stderr and ends with status 1, leaving the terminal as it was.
source "$(dirname "$0")/../support/tmux_lib.sh"

for case in "dumb|cannot move the cursor" "lpr|terminal type 'lpr' is a printing terminal" \
  "no-such-terminal|unknown terminal type 'no-such-terminal'" "|TERM is set but empty"; do
  term=${case%%|*}
  reason=${case#*|}
  quelt_start -t "$term"
  check_eq "TERM='$term': exit status" "$(wait_exit)" 1
  message=$(quelt_stderr)
  check_eq "TERM='$term': one line" "$(printf '%s\n' "$message" | wc -l)" 1
  check_contains "TERM='$term': reason" "$message" "$reason"
  check_contains "TERM='$term': named" "$message" "quelt: "
  terminal_given_back "TERM='$term'"
done

# No controlling terminal at all: a new session without one.
message=$(setsid -w "$QUELT" </dev/null 2>&1 >/dev/null)
status=$?
check_eq "no terminal: exit status" "$status" 1
check_eq "no terminal: message" "$message" "quelt: no controlling terminal"
