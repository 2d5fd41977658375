# The terminal given back exactly as the program found it, at several window
# sizes, after every way a run can end, under the terminal types a tmux
# user has, and in a window that keeps the screen (tmux's alternate-screen
# off, as GNU screen with altscreen off). The program runs from an
# interactive shell in the window, as a user starts it, the shell's next
# commands on the same line:
#   quelt; echo AFTER $?; stty -g >after; seq 1 40
# Afterwards the window's modes (tmux's own view of them: scroll region,
# alternate screen, keypad, every mouse mode, cursor shown, insert, origin
# and wrap modes) are what they were before the run, the line modes are the
# same, the shell writes in the default colours, and its output follows the
# command line (where the screen is kept: starts on the window's last row,
# below the program's last screen) with the ending's own message if it has
# one, the status, all forty numbers one a line, the prompt, nothing
# overwritten, so the scroll region scrolls the whole window.
#
# One line per case, ok or not ok: the case and what was measured.
source "$(dirname "$0")/../support/tmux_lib.sh"

# A subset for a closer look: GB_SIZES="100x30" GB_ENDINGS="ctrl-z-fg" ...
read -r -a GB_SIZES <<<"${GB_SIZES:-80x24 100x30 120x40 200x60}"
# A terminal type with ":kept" runs in a window that keeps the screen.
read -r -a GB_TERMS <<<"${GB_TERMS:-tmux-256color screen-256color xterm-256color screen-256color:kept}"
read -r -a GB_ENDINGS <<<"${GB_ENDINGS:-esc f10 error ctrl-c term hup ctrl-z-fg}"
GB_PARALLEL=${GB_PARALLEL:-8}
# The window's modes, as tmux's format variables give them.
GB_FLAGS=(alternate_on scroll_region_upper scroll_region_lower keypad_flag keypad_cursor_flag mouse_any_flag
  mouse_standard_flag mouse_button_flag mouse_all_flag mouse_sgr_flag mouse_utf8_flag cursor_flag insert_flag
  origin_flag wrap_flag)
GB_PROMPT='gb$'
GB_PROMPT_PATTERN='^gb\$$'
GB_LINE='echo AFTER $?; stty -g >after; seq 1 40'

terms=()
for term in "${GB_TERMS[@]}"; do
  if infocmp "${term%:kept}" >/dev/null 2>&1; then terms+=("$term"); else skip "give-back: no terminfo entry for ${term%:kept}"; fi
done

# The shell in the window: bash without start-up files, its prompt on the
# terminal. The program is "quelt" on its PATH, which notes its pid first.
GB_SHELL=$QUELT_TMP/gb-shell
printf '#!/bin/sh\nexec bash --norc --noprofile -i 2>&1\n' >"$GB_SHELL"
mkdir "$QUELT_TMP/bin"
{
  echo '#!/bin/sh'
  echo 'echo $$ >"$GB_PIDFILE"'
  printf 'exec %q "$@"\n' "$QUELT"
} >"$QUELT_TMP/bin/quelt"
chmod +x "$GB_SHELL" "$QUELT_TMP/bin/quelt"

flags_now() {
  local flag out=""
  for flag in "${GB_FLAGS[@]}"; do out+="$flag=$(pane_flag "$flag") "; done
  echo "${out% }"
}
# The window's whole text, its history first, trailing blanks dropped; with
# -J, lines the shell wrapped joined again.
whole_text() { qtmux capture-pane -p "$@" -S - -t quelt | sed 's/ *$//'; }
last_line_is_prompt() { [ "$(whole_text | sed '/^$/d' | tail -n 1)" = "$GB_PROMPT" ]; }
process_state() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }
stopped() { [ "$(process_state "$1")" = T ]; }
going_on() { [ "$(process_state "$1")" != T ]; }

# ending_lines ENDING KEPT: what shows between the command line (or the
# program's last screen) and the status, one extended regular expression
# a line.
ending_lines() {
  case $1 in
    f10) echo '^quelt: wrote .*KORVANE\.INI$' ;;
    error) printf '%s\n' '^Overflow at address [0-9A-F]{4}:[0-9A-F]{4}$' '^KORVANE\.INI, line 1: &C 4E4$' ;;
    # bash names the job it brings back, on the screen that the program
    # then draws over where the screen is kept
    ctrl-z-fg) [ "$2" = kept ] || echo '^quelt$' ;;
  esac
}
ending_status() {
  case $1 in
    esc | f10 | ctrl-z-fg) echo 0 ;;
    error) echo 1 ;;
    ctrl-c) echo 130 ;;
    term) echo 143 ;;
    hup) echo 129 ;;
  esac
}

# last_line TEXT LINE: the index of the last line of TEXT that is LINE.
last_line() { awk -v want="$2" '$0 == want { at = NR - 1 } END { print (at == "" ? -1 : at) }' <<<"$1"; }
# last_at TEXT COLUMN PART: the index of the last line of TEXT holding PART
# at COLUMN.
last_at() { awk -v c="$2" -v want="$3" 'substr($0, c, length(want)) == want { at = NR - 1 } END { print (at == "" ? -1 : at) }' <<<"$1"; }

# follows TEXT AT WHAT EXPECTED...: the lines of TEXT after the line of index
# AT (WHAT names it) match the EXPECTED patterns one by one, and nothing
# comes after them.
follows() {
  local text=$1 at=$2 what=$3
  shift 3
  local -a lines expected=("$@")
  mapfile -t lines <<<"$text"
  local i
  [ "$at" -ge 0 ] || { echo "no $what"; return 1; }
  for i in "${!expected[@]}"; do
    local line=${lines[$((at + 1 + i))]:-}
    [[ $line =~ ${expected[$i]} ]] || { echo "line $((i + 1)) after $what is '$line', wanted /${expected[$i]}/"; return 1; }
  done
  local rest
  rest=$(printf '%s\n' "${lines[@]:$((at + 1 + ${#expected[@]}))}" | sed '/^$/d')
  [ -z "$rest" ] || { echo "more after the prompt: $(head -n 1 <<<"$rest")"; return 1; }
}

# run_case N SIZE ENDING TERM: one run, ending with one line
#   RESULT SIZE ENDING TERM: measurements
# after the log of what went wrong, if anything did.
run_case() {
  local n=$1 size=$2 ending=$3 term=${4%:kept} kept="" rows problems=() pid
  local label="$size $ending $4"
  [ "$term" = "$4" ] || kept=kept
  QUELT_RUNS=$((n * 10))  # each case its own tmux server and files
  local dir
  dir=$(quelt_new_dir)
  [ "$ending" = error ] && printf '&C 4E4\r\n' >"$dir/KORVANE.INI"
  local pidfile=$QUELT_TMP/case$n.pid
  rows=${size#*x}
  QUELT=$GB_SHELL quelt_start -s "$size" -t "$term" -d "$dir" -e "PS1=$GB_PROMPT " \
    -e "PATH=$QUELT_TMP/bin:$PATH" -e "GB_PIDFILE=$pidfile" || { echo "FAIL $label: no window"; return; }
  wait_for "$GB_PROMPT" || { echo "FAIL $label: no shell prompt"; return; }
  if [ -n "$kept" ]; then
    qtmux set-option -w -t quelt alternate-screen off || { echo "FAIL $label: tmux cannot keep the screen"; return; }
  fi
  send_text "stty -g >before"
  send Enter
  wait_until "the modes noted" 5 test -s "$dir/before" || { echo "FAIL $label: the shell did not run stty"; return; }
  wait_until "the prompt again" 5 last_line_is_prompt || { echo "FAIL $label: no second prompt"; return; }
  local before
  before=$(flags_now)

  if [ "$ending" = ctrl-z-fg ]; then send_text "quelt"; else send_text "quelt; $GB_LINE"; fi
  send Enter
  wait_until "the program to start" 5 test -s "$pidfile" || { echo "FAIL $label: the program did not start"; return; }
  pid=$(cat "$pidfile")
  to_title || { echo "FAIL $label: no title"; return; }
  # The program's last screen: a line of it, and where it is in the window.
  local mark mark_row mark_column
  if [ "$ending" = error ]; then
    mark="Press any key ..."
    read -r mark_row mark_column <<<"$(grid_to_pane 20 40)"
    send x
  else
    to_menu y || { echo "FAIL $label: no menu"; return; }
    mark=$QUELT_MENU_PROMPT
    read -r mark_row mark_column <<<"$(grid_to_pane 16 4)"
    case $ending in
      esc) send Escape ;;
      f10) send F10 ;;
      ctrl-c) send C-c ;;
      term) kill -TERM "$pid" ;;
      hup) kill -HUP "$pid" ;;
      ctrl-z-fg)
        send C-z
        wait_until "the program to stop" 5 stopped "$pid" || { echo "FAIL $label: Ctrl-Z did not stop it"; return; }
        wait_for "Stopped" || { echo "FAIL $label: the shell did not report the stop"; return; }
        send_text "fg; $GB_LINE"
        send Enter
        wait_until "the program to go on" 5 going_on "$pid"
        wait_menu y || { echo "FAIL $label: the menu not back after fg"; return; }
        send Escape
        ;;
    esac
  fi
  if ! wait_until "the shell's output and prompt" 10 test -s "$dir/after" ||
    ! wait_until "the prompt after the numbers" 5 last_line_is_prompt; then
    problems+=("the shell's output never ended in a prompt")
  fi

  local after text status shown at what
  after=$(flags_now)
  if [ -n "$kept" ]; then
    # The program's rows one a line, as the window showed them.
    text=$(whole_text)
    what="the program's last screen"
    at=$(last_at "$text" "$mark_column" "$mark")
    [ "$at" -ge 0 ] && at=$((at + rows - mark_row - 1))
  else
    text=$(whole_text -J)
    what="the command line"
    if [ "$ending" = ctrl-z-fg ]; then
      at=$(last_line "$text" "$GB_PROMPT fg; $GB_LINE")
    else
      at=$(last_line "$text" "$GB_PROMPT quelt; $GB_LINE")
    fi
  fi
  status=$(sed -n "s/.*AFTER \\([0-9]*\\)\$/\\1/p" <<<"$text" | tail -n 1)
  [ "$status" = "$(ending_status "$ending")" ] || problems+=("exit status '$status', wanted $(ending_status "$ending")")
  if [ "$after" != "$before" ]; then
    local changed
    changed=$(diff <(tr ' ' '\n' <<<"$before") <(tr ' ' '\n' <<<"$after") | sed -n 's/^> //p' | tr '\n' ' ')
    problems+=("modes not as they were: ${changed% }")
  fi
  case " $after " in *" scroll_region_upper=0 scroll_region_lower=$((rows - 1)) "*) ;; *) problems+=("scroll region not the whole window") ;; esac
  cmp -s "$dir/before" "$dir/after" || problems+=("line modes changed: $(cat "$dir/after" 2>/dev/null)")
  [ "$ending" = f10 ] && { [ -f "$dir/KORVANE.INI" ] || problems+=("F10 wrote nothing"); }

  local -a expected
  mapfile -t expected < <(ending_lines "$ending" "$kept")
  expected+=("^AFTER [0-9]+$")
  for i in $(seq 1 40); do expected+=("^$i$"); done
  expected+=("$GB_PROMPT_PATTERN")
  local chain
  if ! chain=$(follows "$text" "$at" "$what" "${expected[@]}"); then
    problems+=("shell output: $chain; the window's last lines:")
    mapfile -t -O ${#problems[@]} problems < <(sed '/^$/d' <<<"$text" | tail -n 48 | sed 's/^/  | /')
  fi

  # The shell's prompt, in the colours and at the place the shell left.
  local prompt_row cursor
  prompt_row=$(capture | awk -v p="$GB_PROMPT" '{ sub(/ +$/, "") } $0 == p { row = NR } END { print row }')
  if [ -n "$prompt_row" ]; then
    shown=$(pane_style "$prompt_row" 1)
    [ "$shown" = "fg=default bg=default" ] || problems+=("the prompt drawn $shown")
    cursor="$(pane_flag cursor_y) $(pane_flag cursor_x)"
    [ "$cursor" = "$((prompt_row - 1)) $((${#GB_PROMPT} + 1))" ] || problems+=("cursor at $cursor, not after the prompt")
    # Once the output has scrolled the window, the prompt is on its last row.
    [ "$(pane_flag history_size)" -gt 0 ] && [ "$prompt_row" -ne "$rows" ] &&
      problems+=("the window scrolled, but the prompt is on row $prompt_row of $rows")
  else
    shown="no prompt"
    problems+=("no prompt on the screen")
  fi
  [ -z "$kept" ] && screen_has "$QUELT_MENU_PROMPT" && problems+=("the menu left on the screen")

  local values
  values="status=$status $(sed -E 's/(scroll_region_|mouse_|_flag|_on)//g' <<<"$after") prompt=${shown// /,}"
  if [ ${#problems[@]} -eq 0 ]; then
    echo "PASS $label: $values"
  else
    local problem
    for problem in "${problems[@]}"; do echo "  $label: $problem"; done
    echo "  $label: before $(sed -E 's/(scroll_region_|mouse_|_flag|_on)//g' <<<"$before")"
    echo "FAIL $label: $values"
  fi
}

cases=()
for term in "${terms[@]}"; do
  for size in "${GB_SIZES[@]}"; do
    for ending in "${GB_ENDINGS[@]}"; do cases+=("$size $ending $term"); done
  done
done
[ ${#cases[@]} -gt 0 ] || { skip "give-back: none of the terminal types is installed"; exit 77; }

started=$(date +%s)
running=0
for n in "${!cases[@]}"; do
  QUELT_SOCKETS+=("quelt-$$-$((n * 10 + 1))")
  read -r size ending term <<<"${cases[$n]}"
  (
    run_case "$n" "$size" "$ending" "$term"
    qtmux kill-server >/dev/null 2>&1
  ) >"$QUELT_TMP/case$n.log" 2>&1 &
  running=$((running + 1))
  if [ $running -ge "$GB_PARALLEL" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

passed=0
failed=0
for n in "${!cases[@]}"; do
  result=$(grep -E '^(PASS|FAIL) ' "$QUELT_TMP/case$n.log" | tail -n 1)
  if [ -z "$result" ]; then
    fail "${cases[$n]}: no result"
    sed 's/^/    /' "$QUELT_TMP/case$n.log"
  elif [[ $result == PASS* ]]; then
    printf 'ok: %s\n' "${result#PASS }"
    passed=$((passed + 1))
  else
    fail "${result#FAIL }"
    grep -v -E '^(PASS|FAIL) ' "$QUELT_TMP/case$n.log" | grep -v '^ok: ' | sed 's/^/    /'
    failed=$((failed + 1))
  fi
done
note "${#cases[@]} cases in $(($(date +%s) - started)) s: $passed given back cleanly, $failed not"
figure "give-back: cases clean" "$passed of ${#cases[@]}"
