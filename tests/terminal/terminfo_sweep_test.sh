# Every installed terminfo entry, by every name it has: the program started
# under it in an 80x25 window reaches the title when the entry can address
# the cursor, whether or not it gives a size of its own (lines#, cols#),
# since the size comes from the window. An entry that cannot address the
# cursor, a printing terminal too, is refused in one line on stderr that
# names the type and says it cannot move the cursor, with status 1, and
# nothing at all is written to the terminal; a generic entry (gn), which
# curses itself declines, may be refused as an unknown type.
#
# The runs go in batches of windows on one tmux server, all at once. What
# the program writes to its window is recorded byte for byte (pipe-pane),
# because tmux draws a foreign terminal's control sequences as its own and
# its screen is no measure there: the title counts as reached when its lines
# went out whole and the program is still waiting for a key.
#
# Then, on every entry that reached the title, the cursor's place shows in
# a field: the title is left (x), the question answered (y), F1 opens the
# first field (the entry's kf1, else Alt+1, which stands in for it) and two
# letters are typed, é and then ü, which no screen and no control sequence
# holds. The bytes from the first é to the ü after it hold the whole
# drawing after é, which touches the field's row alone, where the field's
# cursor moved to the next cell: either a cell is drawn underlined there
# (the entry's smul, or its sgr with underline, then a blank; no other cell
# of that row is underlined), or the terminal's own cursor, which curses
# leaves at the cursor's place, is visible (the last of the entry's civis,
# cnorm and cvvis sent was not civis; an entry without civis never hides
# it).
source "$(dirname "$0")/../support/tmux_lib.sh"

needs "the terminfo sweep" infocmp mkfifo tput

SWEEP_DIRS=(/etc/terminfo /lib/terminfo /usr/share/terminfo)
SWEEP_BATCH=${SWEEP_BATCH:-128}
SWEEP_WAIT=${SWEEP_WAIT:-20}  # seconds a batch may take, on a loaded machine
SWEEP_BUDGET=${SWEEP_BUDGET:-150}  # seconds for all the batches
SWEEP_TITLE="QUELT v2.0"
SWEEP_PROMPT="Press any key ..."
# Written to the window once the program has ended: all it wrote is in
# the record when this is.
SWEEP_END="<sweep: the run ended>"
SWEEP_QUESTION="multi-color? (y/n)"
SWEEP_MENU="Enter PF# or <esc>:"
FIELD_FIRST=é
FIELD_SECOND=ü
declare -A WINDOW=()  # each I's window in its batch's session

work=$QUELT_TMP/sweep
mkdir -p "$work"

# The names, each once: a name in two directories is one entry, the one
# ncurses finds first.
dirs=()
for dir in "${SWEEP_DIRS[@]}"; do [ -d "$dir" ] && dirs+=("$dir"); done
[ ${#dirs[@]} -gt 0 ] || { skip "the terminfo sweep: no terminfo directory"; exit 77; }
mapfile -t names < <(find "${dirs[@]}" -mindepth 2 -maxdepth 2 \( -type f -o -type l \) -printf '%f\n' | LC_ALL=C sort -u)
[ ${#names[@]} -gt 0 ] || { skip "the terminfo sweep: no terminfo entries installed"; exit 77; }

# Each window runs this with its directory: what the entry offers (cursor
# addressing, or none, or none as a generic type that curses declines
# anyway), then, once the controller has the window's output recorded, the
# program, its stderr to a file, its exit status, and the end mark.
{
  printf 'QUELT=%q SWEEP_END=%q\n' "$QUELT" "$SWEEP_END"
  cat <<'EOF'
d=$1
read -r name <"$d/term"
entry=$(infocmp -1 -- "$name" 2>/dev/null)
case $entry in
  *$'\tcup='*) echo cup ;;
  *$'\tgn,'*) echo generic ;;
  '') echo missing ;;
  *) echo none ;;
esac >"$d/offers"
# What turns underline on, and the cursor's visibility, as the entry has them.
for cap in smul civis cnorm cvvis; do tput -T "$name" "$cap" >"$d/cap.$cap" 2>/dev/null; done
tput -T "$name" sgr 0 1 0 0 0 0 0 0 0 >"$d/cap.sgr" 2>/dev/null
tput -T "$name" sgr 0 1 0 0 0 1 0 0 0 >"$d/cap.sgr-bold" 2>/dev/null
# F1's bytes, in hex: the entry's own, else Alt+1's, which stands in for
# it; Alt+1's too where the entry's hold Ctrl-C, Ctrl-\ or Ctrl-Z, which
# the terminal takes as signals.
f1=$(tput -T "$name" kf1 2>/dev/null | od -An -tx1 | tr -s ' \n' ' ')
case " $f1 " in *" 03 "* | *" 1c "* | *" 1a "* | "  ") f1=" 1b 31" ;; esac
echo "$f1" >"$d/f1"
read -r _ <"$d/go"
cd "$d/cwd" || exit 1
unset LINES COLUMNS NO_COLOR
export LC_ALL=C.UTF-8 TERM=$name
"$QUELT" 2>"$d/stderr"
echo $? >"$d/status"
printf "%s" "$SWEEP_END"
# The window stays open: tmux may drop the last bytes of a window that closes.
exec sleep 3600
EOF
} >"$work/run.sh"

QUELT_SOCKET="quelt-$$-sweep"
QUELT_SOCKETS+=("$QUELT_SOCKET")
qtmux new-session -d -s hold -x 80 -y 25 "exec sleep 3600" \; set-option -g remain-on-exit on >/dev/null ||
  { fail "tmux could not start a session"; exit 1; }

# with_text TEXT I...: the I whose output holds TEXT, one grep for all.
with_text() {
  local text=$1 i files=()
  shift
  for i in "$@"; do [ -s "$work/$i/out" ] && files+=("$work/$i/out"); done
  [ ${#files[@]} -gt 0 ] || return 0
  LC_ALL=C grep -laF -- "$text" "${files[@]}" | sed -e "s|^$work/||" -e 's|/out$||'
}

# shown TEXT: TEXT's bytes as od shows them, on one line.
shown() { printf '%s' "$1" | od -An -c | tr -s ' \n' ' '; }

# Runs that hang would hold each batch for the whole wait: past the budget
# the batches left get a few seconds for each wait, so the list still
# comes out.
set_deadline() {
  deadline=$(($(date +%s) + SWEEP_WAIT))
  [ $deadline -gt $((started + SWEEP_BUDGET)) ] && deadline=$((started + SWEEP_BUDGET))
  [ $deadline -lt $(($(date +%s) + 3)) ] && deadline=$(($(date +%s) + 3))
}

# in_turn TEXT I...: the keys TEXT sent to each window I, in one tmux call
# per 16 windows; TEXT "F1" sends the bytes of the entry's F1.
in_turn() {
  local keys=$1 i count=0 args=()
  shift
  for i in "$@"; do
    [ ${#args[@]} -gt 0 ] && args+=(\;)
    # shellcheck disable=SC2046  # the hex bytes, one word each
    if [ "$keys" = F1 ]; then args+=(send-keys -t "$session:${WINDOW[$i]}" -H $(cat "$work/$i/f1"))
    else args+=(send-keys -t "$session:${WINDOW[$i]}" -l -- "$keys"); fi
    count=$((count + 1))
    if [ $((count % 16)) -eq 0 ]; then qtmux "${args[@]}"; args=(); fi
  done
  [ ${#args[@]} -eq 0 ] || qtmux "${args[@]}"
}

# settle TEXT... -- I...: waits, until the deadline, until the output of
# every I holds one of the TEXTs or the end mark.
settle() {
  local texts=() text i left rest
  while [ "$1" != -- ]; do texts+=("$1"); shift; done
  shift
  left=("$@")
  while [ ${#left[@]} -gt 0 ] && [ "$(date +%s)" -lt "$deadline" ]; do
    declare -A got=()
    for text in "${texts[@]}" "$SWEEP_END"; do
      for i in $(with_text "$text" "${left[@]}"); do got[$i]=1; done
    done
    rest=()
    for i in "${left[@]}"; do [ -n "${got[$i]:-}" ] || rest+=("$i"); done
    unset got
    left=("${rest[@]}")
    [ ${#left[@]} -gt 0 ] && sleep 0.1
  done
}

# cap I NAME: the entry's capability NAME as tput gave it, NULs aside.
cap() { LC_ALL=C tr -d '\0' <"$work/$1/cap.$2"; }

# field_cursor I: how the field's cursor showed after é, or "FAIL: why".
field_cursor() {
  local d=$work/$1 record after between before string last=-1 lastName="" name shown LC_ALL=C
  record=$(tr -d '\0' <"$d/out")
  [[ $record == *"$FIELD_FIRST"*"$FIELD_SECOND"* ]] || { echo "FAIL: the field never took both letters"; return; }
  after=${record#*"$FIELD_FIRST"}
  between=${after%%"$FIELD_SECOND"*}
  for name in smul sgr sgr-bold; do
    string=$(cap "$1" "$name")
    if [ -n "$string" ] && [[ $between == *"$string"*" "* ]]; then echo "underline"; return; fi
  done
  before=${record%"$after"}$between
  for name in civis cnorm cvvis; do
    string=$(cap "$1" "$name")
    [ -n "$string" ] && [[ $before == *"$string"* ]] || continue
    shown=${before%"$string"*}
    [ ${#shown} -gt $last ] && last=${#shown} && lastName=$name
  done
  if [ -z "$(cap "$1" civis)" ] || { [ -n "$lastName" ] && [ "$lastName" != civis ]; }; then
    echo "own cursor"
    return
  fi
  echo "FAIL: no underline at the cursor's cell, and the terminal's cursor hidden (${lastName:-never shown})"
}

# judge I: one line, "PASS|FAIL NAME: what happened". TITLED, PROMPTED and
# ENDED say which runs wrote the title, the prompt, and the end mark.
judge() {
  local d=$work/$1 name offers="" status="" stderr="" lines=0 written=0
  read -r name <"$d/term"
  [ -e "$d/offers" ] && read -r offers <"$d/offers"
  [ -e "$d/status" ] && read -r status <"$d/status"
  if [ -s "$d/stderr" ]; then
    stderr=$(head -c 300 "$d/stderr" | LC_ALL=C tr -c '[:print:]\n' '?')
    lines=$(wc -l <"$d/stderr")
  fi
  if [ -s "$d/out" ]; then
    written=$(stat -c %s "$d/out")
    [ -n "${ENDED[$1]:-}" ] && written=$((written - ${#SWEEP_END}))
  fi
  case $offers in
    cup)
      if [ -n "$status" ]; then
        echo "FAIL $name: ended with status $status, $written bytes written; stderr: $stderr"
      elif [ -z "${PROMPTED[$1]:-}" ]; then
        echo "FAIL $name: no title in time ($written bytes written); stderr: $stderr"
      elif [ -z "${TITLED[$1]:-}" ]; then
        echo "FAIL $name: the prompt went out without the title line"
      elif [ -n "$stderr" ]; then
        echo "FAIL $name: the title, but stderr: $stderr"
      else
        local cursor
        cursor=$(field_cursor "$1")
        case $cursor in
          FAIL*) echo "FAIL $name: the title, but in a field ${cursor#FAIL: }" ;;
          *) echo "PASS $name: the title; the field's cursor: $cursor" ;;
        esac
      fi
      ;;
    none | generic)
      if [ -z "${ENDED[$1]:-}" ]; then
        echo "FAIL $name: no cursor addressing, yet not refused in time ($written bytes written)"
      elif [ "$status" != 1 ]; then
        echo "FAIL $name: no cursor addressing, ended with status $status; stderr: $stderr"
      elif [ "$written" -ne 0 ]; then
        echo "FAIL $name: refused, but $written bytes written to the terminal first: $(shown "$(head -c "$((written < 40 ? written : 40))" "$d/out")")"
      elif [ "$lines" -ne 1 ] || [[ $stderr != "quelt: "*"'$name'"* ]]; then
        echo "FAIL $name: refused, but not in one line naming the type; stderr: $stderr"
      elif [ "$offers" = none ] && [[ $stderr != *"cannot move the cursor"* ]]; then
        echo "FAIL $name: refused for another reason than the cursor; stderr: $stderr"
      else
        echo "PASS $name: refused ($stderr)"
      fi
      ;;
    missing) echo "FAIL $name: infocmp cannot read the entry" ;;
    *) echo "FAIL $name: the window never ran" ;;
  esac
}

started=$(date +%s)
batch=0
: >"$work/results"
for ((first = 0; first < ${#names[@]}; first += SWEEP_BATCH)); do
  batch=$((batch + 1))
  session=b$batch
  members=()
  args=()
  opened=0
  for ((i = first; i < first + SWEEP_BATCH && i < ${#names[@]}; i++)); do members+=("$i"); done
  places=("${members[@]/#/$work/}")
  mkdir "${places[@]}" "${places[@]/%//cwd}"
  mkfifo "${places[@]/%//go}"
  for i in "${members[@]}"; do
    WINDOW[$i]=$opened
    printf '%s\n' "${names[$i]}" >"$work/$i/term"
    printf -v command 'exec bash %q %q' "$work/run.sh" "$work/$i"
    printf -v piping 'cat > %q' "$work/$i/out"
    if [ $opened -eq 0 ]; then
      args+=(new-session -d -s "$session" -x 80 -y 25 "$command")
    else
      args+=(\; new-window -d -t "$session:" "$command")
    fi
    args+=(\; pipe-pane -o -t "$session:$opened" "$piping")
    opened=$((opened + 1))
    # tmux takes at most 16 kB in one call: a few windows a call.
    if [ $((opened % 16)) -eq 0 ]; then
      qtmux "${args[@]}" || fail "batch $batch: tmux could not open its windows"
      args=()
    fi
  done
  if [ ${#args[@]} -gt 0 ]; then
    qtmux "${args[@]}" || fail "batch $batch: tmux could not open its windows"
  fi
  # Every window's output is recorded from here: let the programs start.
  # A write to a window that never opened its end would wait forever, so
  # the writes go in the background.
  goes=()
  for i in "${members[@]}"; do
    { echo go >"$work/$i/go"; } 2>/dev/null &
    goes+=($!)
  done

  set_deadline
  pending=("${members[@]}")
  while [ ${#pending[@]} -gt 0 ] && [ "$(date +%s)" -lt "$deadline" ]; do
    sleep 0.1
    declare -A settled=()
    for i in $(with_text "$SWEEP_PROMPT" "${pending[@]}") $(with_text "$SWEEP_END" "${pending[@]}"); do settled[$i]=1; done
    left=()
    for i in "${pending[@]}"; do [ -n "${settled[$i]:-}" ] || left+=("$i"); done
    unset settled
    pending=("${left[@]}")
  done
  # A program that drew its title and then ended is caught here too.
  sleep 0.2
  declare -A TITLED=() PROMPTED=() ENDED=()
  for i in $(with_text "$SWEEP_TITLE" "${members[@]}"); do TITLED[$i]=1; done
  for i in $(with_text "$SWEEP_PROMPT" "${members[@]}"); do PROMPTED[$i]=1; done
  for i in $(with_text "$SWEEP_END" "${members[@]}"); do ENDED[$i]=1; done

  # From the title to a field, each step once every window has come to it.
  titled=()
  for i in "${members[@]}"; do [ -n "${PROMPTED[$i]:-}" ] && [ -z "${ENDED[$i]:-}" ] && titled+=("$i"); done
  if [ ${#titled[@]} -gt 0 ]; then
    set_deadline
    in_turn x "${titled[@]}"
    settle "$SWEEP_QUESTION" "$SWEEP_MENU" -- "${titled[@]}"
    mapfile -t asked < <(with_text "$SWEEP_QUESTION" "${titled[@]}")
    if [ ${#asked[@]} -gt 0 ]; then
      in_turn y "${asked[@]}"
      settle "$SWEEP_MENU" -- "${asked[@]}"
    fi
    mapfile -t menus < <(with_text "$SWEEP_MENU" "${titled[@]}")
    if [ ${#menus[@]} -gt 0 ]; then
      in_turn F1 "${menus[@]}"
      in_turn "$FIELD_FIRST" "${menus[@]}"
      settle "$FIELD_FIRST" -- "${menus[@]}"
      mapfile -t typed < <(with_text "$FIELD_FIRST" "${menus[@]}")
      if [ ${#typed[@]} -gt 0 ]; then
        in_turn "$FIELD_SECOND" "${typed[@]}"
        settle "$FIELD_SECOND" -- "${typed[@]}"
      fi
    fi
  fi
  for i in $(with_text "$SWEEP_END" "${members[@]}"); do ENDED[$i]=1; done
  for i in "${members[@]}"; do judge "$i"; done >>"$work/results"
  unset TITLED PROMPTED ENDED
  kill "${goes[@]}" 2>/dev/null
  wait "${goes[@]}" 2>/dev/null
  qtmux kill-session -t "$session" >/dev/null 2>&1
done
took=$(($(date +%s) - started))

titles=$(grep -c '^PASS .*: the title;' "$work/results")
underlines=$(grep -c '^PASS .* the field.s cursor: underline$' "$work/results")
own=$(grep -c '^PASS .* the field.s cursor: own cursor$' "$work/results")
refusals=$(grep -c '^PASS .*: refused' "$work/results")
failures=$(grep -c '^FAIL ' "$work/results")
note "${#names[@]} terminal names in $took s: $titles reached the title, $refusals refused as they should be"
note "the cursor's place in a field: $underlines drawn as an underline, $own as the terminal's own cursor"
grep "^PASS .*: refused" "$work/results" | sed -E "s/^PASS [^:]*: refused \\(quelt: //; s/'[^']*'/TYPE/; s/\\)\$//" | sort | uniq -c |
  while read -r count reason; do note "$count refused: $reason"; done
if [ "$failures" -gt 0 ]; then
  fail "$failures of ${#names[@]} terminal names did not start as they should, by what happened:"
  grep '^FAIL ' "$work/results" | sed -E "s/^FAIL [^:]*: //; s/'[^']*'/TYPE/g; s/[0-9]+ bytes/N bytes/g" |
    sort | uniq -c | sort -rn | sed 's/^ */    /'
  note "each of them:"
  grep '^FAIL ' "$work/results" | sed 's/^FAIL /    /'
else
  printf 'ok: every terminal name started as it should\n'
fi
figure "terminfo sweep: names reaching the title" "$titles"
figure "terminfo sweep: names refused, no cursor addressing" "$refusals"
figure "terminfo sweep: field's cursor an underline" "$underlines"
figure "terminfo sweep: field's cursor the terminal's own" "$own"
figure "terminfo sweep: names failing" "$failures"
