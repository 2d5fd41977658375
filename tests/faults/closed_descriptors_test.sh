# The program started with standard input, output or error closed (exec
# 0<&- 1>&- 2>&- before it): each closed one is opened on /dev/null first,
# so that no file the program opens (the directory, the start-up file, the
# lock file) takes descriptor 0, 1 or 2 and no message or read reaches one.
# --check - then says "standard input is closed"; --set writes the file, its
# lock file never below descriptor 3 and never written; --check and --get
# read as ever. What they have to say on a closed standard output is a
# write error (status 1), as for any output that takes nothing: /dev/null
# is opened there for reading. Watched by strace, which shows each
# descriptor's file.
source "$(dirname "$0")/../support/tmux_lib.sh"

needs "closed descriptors" strace

old_file=$QUELT_TMP/old.ini
printf 'KORVANE Start-up file created/revised 01-01-2020\r\n&A 5,5,45\r\n\032' >"$old_file"
names_in() { ls -A "$1" | tr '\n' ' ' | sed 's/ $//'; }

# closed WHICH LOG ARG...: the program with the descriptors WHICH (a bash
# redirection list such as "0<&- 2>&-") closed, under strace -y into LOG;
# prints its exit status.
closed() {
  local which=$1 log=$2
  shift 2
  strace -f -qq -y -s 256 -o "$log" -- bash -c "exec $which; exec \"\$@\"" sh "$QUELT" "$@" </dev/null >/dev/null 2>&1
  echo $?
}

# What the log shows the program doing to a descriptor below 3 other than
# /dev/null, or to the lock file besides opening, locking and closing it.
# The dynamic loader's reads of the shared libraries, before the program
# itself starts, are not the program's.
strays() {
  grep -E '^[0-9]+ +(read|write|pread64|pwrite64|writev)\([0-2]<' "$1" | grep -v '</dev/null>' |
    grep -vE '^[0-9]+ +(read|pread64)\([0-2]</[^>]*\.so[.0-9]*>' | head -n 3
  grep -E 'KORVANE\.LCK>' "$1" | grep -E '(write|writev|pwrite64)\(' | head -n 3
}

# The descriptor the lock file was opened as (O_TMPFILE or by its name).
lock_fd() {
  grep -E '^[0-9]+ +openat\(.*(O_TMPFILE|"KORVANE\.LCK".*O_CREAT)' "$1" | grep -oE '= [0-9]+' | head -n 1 | cut -c3-
}

# ----- standard input closed: --check - says so

log=$QUELT_TMP/stdin.log
trial_begin stdin
status=$(closed "0<&-" "$log" --check -)
said=$(grep -E '^[0-9]+ +write\(2<' "$log" | grep -o '"[^"]*"' | tr -d '"' | tr '\n' ' ')
check_eq "stdin closed: --check - fails" "$status" 1
check_contains "stdin closed: --check - says so" "$said" "standard input is closed"
check_eq "stdin closed: no stray read or write" "$(strays "$log")" ""
trial_end
note "fd 0 closed, --check -: status $status; said: $said"

# Everything closed: --check - says so on the /dev/null it got.
log=$QUELT_TMP/all-check.log
trial_begin stdin
status=$(closed "0<&- 1>&- 2>&-" "$log" --check -)
check_eq "all closed: --check - fails" "$status" 1
check "all closed: the message went to /dev/null" grep -qE 'write\(2</dev/null>, "quelt: standard input is closed' "$log"
trial_end
tally stdin "closed descriptors: --check - says standard input is closed (fd 0, fds 0-2)"

# ----- output and error closed, and all three: --set, --get, --check

for which in "1>&- 2>&-" "0<&- 1>&- 2>&-"; do
  label="fds closed ($which)"
  dir=$(quelt_new_dir)
  cp "$old_file" "$dir/KORVANE.INI"
  log=$QUELT_TMP/set.log
  trial_begin "$which"
  status=$(closed "$which" "$log" -C "$dir" --display=multi --set A=15/1)
  fd=$(lock_fd "$log")
  stray=$(strays "$log")
  check_eq "$label: --set writes, its change line a write error" "$status" 1
  check "$label: the change line was tried on the closed output" grep -qE '^[0-9]+ +write\(1</dev/null>, "A multi-colour.* = -1 EBADF' "$log"
  check "$label: the new value is in" grep -q '&A 5,5,31' "$dir/KORVANE.INI"
  check_eq "$label: only KORVANE.INI left" "$(names_in "$dir")" KORVANE.INI
  check "$label: the lock file is no standard descriptor (it is ${fd:-none})" test "${fd:-0}" -ge 3
  check_eq "$label: nothing read or written through descriptors 0-2 but /dev/null" "$stray" ""
  trial_end
  note "$label, --set: status $status; lock file fd ${fd:-none}; strays: ${stray:-none}"
  trial_begin "$which"
  check_eq "$label: --get reads, its answer a write error" "$(closed "$which" "$QUELT_TMP/get.log" -C "$dir" --display=multi --get A)" 1
  check "$label: --get's answer was tried on the closed output" grep -qE '^[0-9]+ +write\(1</dev/null>, "15/1.* = -1 EBADF' "$QUELT_TMP/get.log"
  trial_end
  trial_begin "$which"
  check_eq "$label: --check reads, its report a write error" "$(closed "$which" "$QUELT_TMP/check.log" --check "$dir/KORVANE.INI")" 1
  check_eq "$label: --check -q reads, with nothing to say" "$(closed "$which" "$QUELT_TMP/check-q.log" --check -q "$dir/KORVANE.INI")" 0
  trial_end
  tally "$which" "closed descriptors: --set, --get, --check with $which"
done
