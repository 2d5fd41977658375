# Whole runs of the built program in real terminal emulators on a virtual X
# server, driven with xdotool as a user would drive them. Source this file
# from a tests/emulators/*_test.sh script (bash); $QUELT is the program.
#   emu_needs EMULATOR    ends the script as skipped (77), with the reason,
#                         unless Xvfb, xdotool and the emulator are installed.
#   emu_start EMULATOR    starts a virtual X server of its own (a free display,
#                         chosen by the server) and in it the emulator,
#                         80x24, running an interactive bash whose prompt is
#                         logged; waits for its window and its first prompt.
#                         EMULATOR: xterm, sakura, kitty, pterm (PuTTY's own
#                         terminal), screen (GNU screen with Debian's default
#                         settings inside xterm), screen-nosty (the same, the
#                         shell without STY, as after ssh, su - or sudo -i),
#                         tmux-in-screen (tmux with its defaults inside that
#                         screen), tmux (the same inside xterm), silent (xterm through a relay that drops
#                         every device attributes question: a terminal that
#                         never answers).
#   EMU_WRAP              a command the program runs under in the emulator
#                         (set before emu_start), such as the TIOCSTI refusal.
#   emu_type TEXT         types TEXT and Enter into the emulator.
#   emu_key KEY...        xdotool key names (Escape, F10, x ...).
#   emu_click ROW COLUMN DELAY_MS   a left click on that cell (1-based), the
#                         button held DELAY_MS between press and release.
#   emu_quelt [ARG...]    starts the program in the emulator's shell (in a
#                         fresh directory, NO_COLOR=1: the adapter's editor)
#                         and waits until it waits for a key. A file
#                         $EMU_TMP/plant is its KORVANE.INI, and its standard
#                         error is then kept in $EMU_TMP/stderr too.
#   emu_past_title        a key on the title, and waits for the menu's wait.
#   emu_wait_prompt       waits for the shell's next prompt (after the run);
#                         EMU_PROMPT is its log line: "STATUS TIME LINE" (the
#                         last command's status, the time in seconds with
#                         microseconds, the command line).
#   emu_probe             asks the terminal from the shell, in raw mode, for
#                         the modes 1 25 66 1000 1002 1003 1006 1049 (DECRQM)
#                         and the scroll region (DECRQSS); EMU_ANSWERS is
#                         "MODE=VALUE ... region=TOP;BOTTOM", a value "-"
#                         where the terminal gave none.
#   emu_clean_line        types `true`; EMU_LINE is what the shell made of
#                         it: "STATUS LINE" ("0 true" when nothing was left
#                         in the shell's input).
# Every wait is for a condition (a file's line, a window, the program's
# state), with a time limit.

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

export LC_ALL=C.UTF-8
EMU_TMP=$(mktemp -d "${TMPDIR:-/tmp}/quelt-emulators.XXXXXX")
EMU_PIDS=()
EMU_PROMPTS=0

emu_cleanup() {
  local status=$?
  local pid
  # GNU screen detaches when its window goes: its session is ended first,
  # and checked gone, so that no run leaves a shell behind.
  if [ "${EMU_EMULATOR:-}" = tmux-in-screen ] || [ "${EMU_EMULATOR:-}" = tmux ]; then
    tmux -L "quelt-emu-$$" kill-server >/dev/null 2>&1
  fi
  case ${EMU_EMULATOR:-} in
    screen|screen-nosty|tmux-in-screen)
      screen -S "quelt-emu-$$" -X quit >/dev/null 2>&1
      emu_wait_for "the screen session quelt-emu-$$ to end" 10 emu_no_screen_session
      ;;
  esac
  for pid in "${EMU_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${EMU_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$EMU_TMP"
  [ "$status" -eq 0 ] && [ "$QUELT_FAILURES" -gt 0 ] && status=1
  exit "$status"
}
trap emu_cleanup EXIT
emu_no_screen_session() { ! screen -ls 2>/dev/null | grep -q "[.]quelt-emu-$$[[:space:]]"; }

# emu_wait_for DESCRIPTION SECONDS COMMAND...: until COMMAND succeeds.
emu_wait_for() {
  local description=$1 limit=$2
  shift 2
  local end=$((SECONDS + limit))
  until "$@"; do
    if [ "$SECONDS" -ge "$end" ]; then
      fail "waited $limit s for $description"
      return 1
    fi
    sleep 0.02
  done
}

emu_needs() {
  local emulator=$1 tool
  local tools=(Xvfb xdotool)
  case $emulator in
    screen|screen-nosty) tools+=(xterm screen) ;;
    tmux-in-screen) tools+=(xterm screen tmux) ;;
    tmux) tools+=(xterm tmux) ;;
    silent) tools+=(xterm python3) ;;
    *) tools+=("$emulator") ;;
  esac
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || { skip "$emulator: $tool is not installed (make test installs it)"; exit 77; }
  done
}

# What the shell in the emulator differs in: the program sees tmux only
# where tmux is the terminal there, and no STY in screen-nosty; the silent
# terminal's probe ends with the status report instead of the question
# that terminal drops.
emu_shell_setting() {
  case $EMU_EMULATOR in
    tmux-in-screen|tmux) ;;
    screen-nosty) echo 'unset TMUX STY' ;;
    silent) echo "unset TMUX; export EMU_PROBE_ASK='\\033[5n' EMU_PROBE_END=n" ;;
    *) echo 'unset TMUX' ;;
  esac
}

# The shell in the emulator: bash without the user's start-up files, its
# prompt logged as "STATUS TIME LINE" (the last command's status, the time,
# the history's last line).
emu_write_shell() {
  cat >"$EMU_TMP/rc" <<EOF
PS1='emu\$ '
HISTFILE=/dev/null
set -o history
export QUELT='$QUELT' EMU_TMP='$EMU_TMP' LC_ALL=C.UTF-8 EMU_WRAP='${EMU_WRAP:-}'
unset NO_COLOR
$(emu_shell_setting)
PROMPT_COMMAND='emu_status=\$?; printf "%s %s %s\n" "\$emu_status" "\$EPOCHREALTIME" "\$(history 1 | sed "s/^ *[0-9]* *//")" >>"\$EMU_TMP/prompts"'
source "\$EMU_TMP/functions"
EOF
  cat >"$EMU_TMP/functions" <<'EOF'
# q ARG...: the program in a fresh directory, as the adapter's editor; its
# pid noted first.
# A file $EMU_TMP/plant is moved in first as the directory's KORVANE.INI,
# and the run's standard error then also copied to $EMU_TMP/stderr.
q() {
  local dir
  dir=$(mktemp -d "$EMU_TMP/run.XXXXXX")
  if [ -e "$EMU_TMP/plant" ]; then
    mv "$EMU_TMP/plant" "$dir/KORVANE.INI"
    (cd "$dir" && NO_COLOR=1 exec bash -c 'echo $$ >"$EMU_TMP/pid"; exec $EMU_WRAP "$QUELT" "$@"' quelt "$@") 2> >(tee "$EMU_TMP/stderr" >&2)
  else
    (cd "$dir" && NO_COLOR=1 exec bash -c 'echo $$ >"$EMU_TMP/pid"; exec $EMU_WRAP "$QUELT" "$@"' quelt "$@")
  fi
}
# probe: the terminal's answers, read in raw mode up to the device
# attributes' answer (asked last, so every answer before it has come; the
# status report's where the terminal never answers that question).
probe() {
  local saved answer mode
  saved=$(stty -g)
  stty raw -echo
  for mode in 1 25 66 1000 1002 1003 1006 1049; do printf '\033[?%s$p' "$mode"; done
  printf '\033P$qr\033\\'
  printf "${EMU_PROBE_ASK:-\\033[c}"
  IFS= read -r -s -d "${EMU_PROBE_END:-c}" -t 3 answer
  stty "$saved"
  printf '%s\n' "$answer" | od -An -c | tr -d '\n' >"$EMU_TMP/probe.new"
  mv "$EMU_TMP/probe.new" "$EMU_TMP/probe"
}
EOF
}

emu_start() {
  local emulator=$1
  EMU_EMULATOR=$emulator
  # Where the program asks for no clicks (see emu_endings).
  EMU_CLICKLESS=""
  case $emulator in screen|screen-nosty|tmux*|silent) EMU_CLICKLESS=yes ;; esac
  emu_write_shell
  export HOME=$EMU_TMP/home XDG_CONFIG_HOME=$EMU_TMP/home/.config
  mkdir -p "$HOME"
  local display_file=$EMU_TMP/display
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$display_file" >"$EMU_TMP/xvfb.log" 2>&1 &
  EMU_PIDS+=($!)
  emu_wait_for "the X server" 10 test -s "$display_file" || return 1
  export DISPLAY=:$(head -n1 "$display_file")
  local shell=(bash --rcfile "$EMU_TMP/rc" -i)
  local font='DejaVu Sans Mono'
  case $emulator in
    xterm) xterm -geometry 80x24 -fa "$font" -fs 11 -e "${shell[@]}" >"$EMU_TMP/emu.log" 2>&1 & ;;
    sakura) sakura -c 80 -r 24 -f "$font 11" -e "${shell[@]}" >"$EMU_TMP/emu.log" 2>&1 & ;;
    kitty)
      LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o font_family="$font" -o font_size=11 \
        -o initial_window_width=80c -o initial_window_height=24c -o remember_window_size=no \
        -o window_padding_width=0 -o placement_strategy=top-left -o enable_audio_bell=no \
        "${shell[@]}" >"$EMU_TMP/emu.log" 2>&1 &
      ;;
    pterm) pterm -sb- -geometry 80x24 -fn "client:$font 11" -e "${shell[@]}" >"$EMU_TMP/emu.log" 2>&1 & ;;
    screen|screen-nosty)
      # Debian's screen as installed: /etc/screenrc, no ~/.screenrc.
      xterm -geometry 80x24 -fa "$font" -fs 11 -e screen -S "quelt-emu-$$" "${shell[@]}" >"$EMU_TMP/emu.log" 2>&1 &
      ;;
    tmux-in-screen)
      # tmux with its defaults (no configuration file) in that screen.
      xterm -geometry 80x24 -fa "$font" -fs 11 -e screen -S "quelt-emu-$$" \
        tmux -L "quelt-emu-$$" -f /dev/null new-session "${shell[*]}" >"$EMU_TMP/emu.log" 2>&1 &
      ;;
    tmux)
      xterm -geometry 80x24 -fa "$font" -fs 11 -e tmux -L "quelt-emu-$$" -f /dev/null new-session "${shell[*]}" \
        >"$EMU_TMP/emu.log" 2>&1 &
      ;;
    silent)
      xterm -geometry 80x24 -fa "$font" -fs 11 -e python3 "$(dirname "${BASH_SOURCE[0]}")/silent_terminal.py" \
        "${shell[@]}" >"$EMU_TMP/emu.log" 2>&1 &
      ;;
  esac
  EMU_PIDS+=($!)
  local class=$emulator
  case $emulator in screen*|tmux*|silent) class=xterm ;; esac
  EMU_WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --class "$class" 2>/dev/null | head -n1)
  [ -n "$EMU_WINDOW" ] || { fail "$emulator: no window"; cat "$EMU_TMP/emu.log"; return 1; }
  emu_wait_for "$emulator's first prompt" 20 test -s "$EMU_TMP/prompts" || { cat "$EMU_TMP/emu.log"; return 1; }
  EMU_PROMPTS=$(wc -l <"$EMU_TMP/prompts")
  xdotool windowfocus --sync "$EMU_WINDOW" 2>/dev/null || xdotool windowfocus "$EMU_WINDOW"
  # The window's cell size, for clicks: its inner size over 80 columns and
  # 24 rows (the screen emulator's window is one row more, its status line).
  eval "$(xdotool getwindowgeometry --shell "$EMU_WINDOW")"
  EMU_WIDTH=$WIDTH
  EMU_HEIGHT=$HEIGHT
  EMU_ROWS=24
}

# emu_click_ctrl_c ROW COLUMN [inside]: a click on that cell and Ctrl-C,
# in one stream of events: after the release, or (inside) between the
# press and the release, so that the release comes after the signal.
emu_click_ctrl_c() {
  local x=$(((2 * $2 - 1) * EMU_WIDTH / 160)) y=$(((2 * $1 - 1) * EMU_HEIGHT / (2 * EMU_ROWS)))
  xdotool mousemove --window "$EMU_WINDOW" "$x" "$y"
  if [ "${3:-}" = inside ]; then
    xdotool mousedown 1 key ctrl+c mouseup 1
  else
    xdotool mousedown 1 mouseup 1 key ctrl+c
  fi
}

emu_type() { xdotool type --delay 5 -- "$1" && xdotool key Return; }
emu_key() { xdotool key "$@"; }

emu_click() {
  local row=$1 column=$2 delay=$3
  local x=$(((2 * column - 1) * EMU_WIDTH / 160)) y=$(((2 * row - 1) * EMU_HEIGHT / (2 * EMU_ROWS)))
  xdotool mousemove --window "$EMU_WINDOW" "$x" "$y"
  if [ "$delay" -eq 0 ]; then
    xdotool mousedown 1 mouseup 1
  else
    xdotool mousedown 1 sleep "$(printf '0.%03d' "$delay")" mouseup 1
  fi
}

# The program's state, from /proc: its read calls so far, and whether it is
# blocked in poll with all it wrote taken by the terminal.
emu_reads() { awk '/^syscr:/ { print $2 }' "/proc/$EMU_QUELT_PID/io" 2>/dev/null; }
emu_quelt_waiting() {
  local reads_before=$1 reads
  reads=$(emu_reads) || return 1
  [ -n "$reads" ] && [ "$reads" -gt "$reads_before" ] || return 1
  grep -q poll "/proc/$EMU_QUELT_PID/wchan" 2>/dev/null || return 1
  emu_output_taken
}
# Nothing the program wrote is left unread by the terminal (its pty's output
# queue is empty).
emu_output_taken() {
  local tty
  tty=$(readlink "/proc/$EMU_QUELT_PID/fd/0") || return 1
  perl -e 'open(my $t, "+<", $ARGV[0]) or exit 1; my $n = pack("i", 0);
    ioctl($t, 0x5411, $n) or exit 1; exit(unpack("i", $n) == 0 ? 0 : 1)' "$tty"
}

emu_quelt() {
  rm -f "$EMU_TMP/pid"
  emu_type "q $*"
  emu_wait_for "the program's start" 10 test -s "$EMU_TMP/pid" || return 1
  EMU_QUELT_PID=$(cat "$EMU_TMP/pid")
  emu_wait_for "the program's first wait" 10 emu_quelt_waiting -1 || return 1
  emu_caught_up
}
# The terminal has answered the program's questions and taken the mouse
# mode it then asked for (GTK and VTE terminals take what they read some
# 10 ms later): a question put in the program's output now is answered
# after all that, and the program reads the answer (which is no key) in
# its wait. Not where the terminal never answers or no clicks are asked for.
emu_caught_up() {
  [ -z "$EMU_CLICKLESS" ] || return 0
  local tty reads
  tty=$(readlink "/proc/$EMU_QUELT_PID/fd/0") || return 1
  reads=$(emu_reads)
  printf '\033[c' >"$tty"
  # ESC [ ? 1 c at the least, read a byte at a time.
  emu_wait_for "the terminal's answer to a question in between" 10 emu_quelt_waiting "$((reads + 4))"
}

emu_past_title() {
  local reads
  reads=$(emu_reads)
  emu_key x
  emu_wait_for "the menu" 10 emu_quelt_waiting "$reads" || return 1
  emu_caught_up
}

# emu_lines N FILE: FILE has N lines at least.
emu_lines() { [ -e "$2" ] && [ "$(wc -l <"$2")" -ge "$1" ]; }

emu_prompts() { [ "$(wc -l <"$EMU_TMP/prompts")" -gt "$EMU_PROMPTS" ]; }
emu_wait_prompt() {
  emu_wait_for "the shell's prompt" "${1:-10}" emu_prompts || return 1
  EMU_PROMPTS=$((EMU_PROMPTS + 1))
  EMU_PROMPT=$(sed -n "${EMU_PROMPTS}p" "$EMU_TMP/prompts")
}

emu_probe() {
  rm -f "$EMU_TMP/probe"
  emu_type probe
  emu_wait_for "the probe's answers" 10 test -e "$EMU_TMP/probe" || return 1
  emu_wait_prompt || return 1
  # od -c shows ESC as 033; the answers as text again, one per line.
  local text
  text=$(sed -e 's/  */ /g' -e 's/ 033 /\n/g' "$EMU_TMP/probe" | tr -d ' ')
  local mode value region
  local out=""
  for mode in 1 25 66 1000 1002 1003 1006 1049; do
    value=$(printf '%s\n' "$text" | sed -n "s/^\[?$mode;\([0-9]*\)\$y\$/\1/p" | head -n1)
    out+="$mode=${value:--} "
  done
  region=$(printf '%s\n' "$text" | sed -n 's/^P1\$r\([0-9;]*\)r$/\1/p' | head -n1)
  EMU_ANSWERS="${out}region=${region:--}"
}

emu_clean_line() {
  emu_type true
  emu_wait_prompt || return 1
  EMU_LINE=$(printf '%s\n' "$EMU_PROMPT" | awk '{ $2 = ""; print }' | sed 's/  / /')
}

# emu_after_run CASE DESCRIPTION: after the run ended and the shell's prompt
# came back, what the terminal was left with: the command typed next runs
# clean, and the modes and the scroll region are as before the runs
# ($EMU_BEFORE). Counts a case that left text in the shell in EMU_LEFT.
emu_after_run() {
  local case=$1
  emu_clean_line || return 1
  if [ "$EMU_LINE" = "0 true" ]; then
    printf 'ok: %s: `true` runs clean\n' "$case"
  else
    fail "$case: the next command was not clean: status and line '$EMU_LINE'"
    EMU_LEFT=$((EMU_LEFT + 1))
  fi
  emu_probe || return 1
  check_eq "$case: modes and scroll region as before" "$EMU_ANSWERS" "$EMU_BEFORE"
}

# emu_endings EMULATOR: every way out of a run, each followed by the look at
# what the terminal was left with.
#   esc, f10           the keys at the menu (each timed to the next prompt)
#   click-esc-N        a click on the <esc> line, the button held N ms
#   click-line-10      a click on line 10 (write and end)
#   typed-after        a click on <esc> and `true` typed at once after it
#                      (not in GNU screen, see below)
#   term               SIGTERM at the menu
#   click-ctrl-c       a click on no line (0 ms) and Ctrl-C at once after it
#   press-ctrl-c       the same with Ctrl-C between the press and the release:
#                      the release comes after the signal, for the drain in
#                      the signal's handler to take
#   ctrl-z-fg          Ctrl-Z at the menu, `fg` in the shell, then Esc
#   error-stop         a KORVANE.INI whose number overflows: the title's key,
#                      then the error stop
# Inside GNU screen (its answer says so, STY or not), and where the terminal
# never answers, the program asks for no clicks: a click there must change
# nothing, and Esc then ends the run. So in tmux inside screen, whose
# default leaves the mouse to screen.
emu_endings() {
  local emulator=$1 limit_ms=${2:-400}
  emu_start "$emulator" || return 1
  local clickless=$EMU_CLICKLESS
  emu_probe || return 1
  EMU_BEFORE=$EMU_ANSWERS
  note "$emulator: before the runs: $EMU_BEFORE"
  EMU_LEFT=0
  local clicks=0 ending delay t0 ms status
  local endings=(esc f10 click-line-10 typed-after term click-ctrl-c press-ctrl-c ctrl-z-fg error-stop)
  # Without clicks, a key typed at once after the Esc that ends the run
  # makes an Alt key of the two (in the program, or in GNU screen's own
  # wait): keys typed at once after Esc are no way out there.
  [ -n "$clickless" ] && endings=(esc f10 click-line-10 term click-ctrl-c press-ctrl-c ctrl-z-fg error-stop)
  for delay in 0 0 0 0 0 0 5 5 5 5 5 5 50; do endings+=("click-esc-$delay"); done
  for ending in "${endings[@]}"; do
    rm -f "$EMU_TMP/stderr"
    [ "$ending" = error-stop ] && printf '&C 4E4\r\n' >"$EMU_TMP/plant"
    emu_quelt || return 1
    if [ "$ending" != error-stop ]; then emu_past_title || return 1; fi
    # pterm takes a button for down from its reported press until it
    # reports the release; where the release came after the mouse was
    # turned off (a run that ended at the press), it drops the next press
    # it would report, in the next run. A click on no line first puts it
    # right; elsewhere that click does nothing either.
    if [ "$emulator" = pterm ] && [ "$ending" != error-stop ]; then
      emu_click 23 70 0
      emu_caught_up || return 1
    fi
    t0=$EPOCHREALTIME
    status=0
    case $ending in
      esc) emu_key Escape ;;
      f10) emu_key F10 ;;
      term) kill -TERM "$EMU_QUELT_PID"; status=143 ;;
      error-stop) emu_key x; status=1 ;;
      click-ctrl-c|press-ctrl-c)
        clicks=$((clicks + 1))
        if [ "$ending" = press-ctrl-c ]; then emu_click_ctrl_c 23 70 inside; else emu_click_ctrl_c 23 70; fi
        status=130
        ;;
      ctrl-z-fg)
        emu_key ctrl+z
        emu_wait_prompt || return 1
        set -- $EMU_PROMPT
        check_eq "ctrl-z-fg: the stop's status" "$1" 148
        emu_type fg
        emu_wait_for "the program's wait after fg" 10 emu_quelt_waiting -1 || return 1
        emu_key Escape
        ;;
      click-*|typed-after)
        delay=${ending#click-esc-}
        case $ending in typed-after|click-line-10) delay=0 ;; esac
        clicks=$((clicks + 1))
        if [ "$ending" = click-line-10 ]; then emu_click 12 25 0; else emu_click 14 28 "$delay"; fi
        # Without clicks asked for, the click is the terminal's own, and
        # Esc ends the run.
        [ -n "$clickless" ] && emu_key Escape
        [ "$ending" = typed-after ] && emu_type true
        ;;
    esac
    emu_wait_prompt || return 1
    set -- $EMU_PROMPT
    check_eq "$ending: the run's status" "$1" "$status"
    if [ "$ending" = esc ] || [ "$ending" = f10 ]; then
      ms=$(awk -v a="$t0" -v b="$2" 'BEGIN { printf "%d", (b - a) * 1000 }')
      figure "$emulator: ${ending^^} to the shell's next prompt" "$ms ms"
      check "$ending: the prompt within $limit_ms ms of the key (took $ms ms)" test "$ms" -le "$limit_ms"
    fi
    case $ending in
      f10) check "f10: the file written" test -e "$(ls -d "$EMU_TMP"/run.*)/KORVANE.INI" ;;
      click-ctrl-c|press-ctrl-c) check "$ending: nothing written" test ! -e "$(ls -d "$EMU_TMP"/run.*)/KORVANE.INI" ;;
      error-stop)
        emu_wait_for "the error stop's two lines" 5 emu_lines 2 "$EMU_TMP/stderr"
        check "error-stop: the error stop shown ('$(head -n 1 "$EMU_TMP/stderr")')" \
          grep -qE '^(quelt: )?Overflow at address [0-9A-F]{4}:[0-9A-F]{4}$' "$EMU_TMP/stderr"
        ;;
      click-line-10)
        if [ -n "$clickless" ]; then
          check "click-line-10: nothing written, the click is screen's own" test ! -e "$(ls -d "$EMU_TMP"/run.*)/KORVANE.INI"
        else
          check "click-line-10: the file written" test -e "$(ls -d "$EMU_TMP"/run.*)/KORVANE.INI"
        fi
        ;;
    esac
    if [ "$ending" = typed-after ]; then
      emu_wait_prompt || return 1
      set -- $EMU_PROMPT
      shift 2
      check_eq "typed-after: the keys typed after the click reached the shell whole" "$*" "true"
      [ "$*" = true ] || EMU_LEFT=$((EMU_LEFT + 1))
    fi
    emu_after_run "$ending"
    rm -rf "$EMU_TMP"/run.*
  done
  figure "$emulator: runs that left text in the shell" "$EMU_LEFT/${#endings[@]} ($clicks clicks)"
}
