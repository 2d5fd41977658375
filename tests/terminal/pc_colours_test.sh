# The PC's colours on a terminal with 256 colours (tmux-256color): every
# colour the screens draw, read back with capture-pane -e and compared in
# RGB with the PC's 16-colour palette, is a shared 256-colour entry (16-255,
# which no theme changes) within 16 of the PC's in every channel: the
# title and its border, the question, and in the colour editor the header,
# the panel, the item rows' numbers and X, the indicator, the legend, the
# strip and the foot; the single-colour monitor's samples and X; for both
# kinds, foreground and background. --palette=terminal and QUELT_PALETTE
# give the terminal's own 16 colours as before; terminals with 8 or 16
# colours are as before; a direct-colour entry gets the PC's own values;
# the adapter has no colours. --check --color=always on such a TERM shows
# each value in the editor's colours, the adapter's too, and bit 7 blinks
# in neither.
source "$(dirname "$0")/../support/tmux_lib.sh"

# The largest channel distance seen over all cells judged in PC colours,
# for the closing table.
largest=0


# snap: the pane once, with its colours; looks are then read from it.
snap() { qtmux capture-pane -p -e -N -t quelt >"$QUELT_TMP/snap"; }
# snap_look ROW COL: the look of a grid cell in the last snap.
snap_look() {
  local at
  read -r -a at <<<"$(grid_to_pane "$1" "$2")"
  style_at "${at[0]}" "${at[1]}" <"$QUELT_TMP/snap"
}
# rgb_of COLOUR: RRGGBB of a colour as sgr_cells.awk names it: a palette
# entry 16-255 or rgb(R,G,B); "theme" for 0-15 and the default.
rgb_of() {
  case $1 in
    rgb\(*) local c=${1#rgb(}; c=${c%)}; IFS=, read -r r g b <<<"$c"; printf '%02x%02x%02x\n' "$r" "$g" "$b" ;;
    default) echo theme ;;
    *) palette_rgb "$1" ;;
  esac
}

# judge_pc WHAT ROW COL FG BG: the cell's colours are fixed RGB values (no
# theme's), each within 16 per channel of PC colour FG and BG.
judge_pc() {
  local what=$1 look fg bg part name colour pc want got distance
  look=$(snap_look "$2" "$3")
  fg=$(sed -n 's/^fg=\([^ ]*\) .*/\1/p' <<<"$look")
  bg=$(sed -n 's/^fg=[^ ]* bg=\([^ ]*\).*/\1/p' <<<"$look")
  for part in "fg $fg $4" "bg $bg $5"; do
    read -r name colour pc <<<"$part"
    got=$(rgb_of "$colour")
    want=$(pc_rgb "$pc")
    if [ "$got" = theme ]; then
      fail "$what: $name is the theme's colour $colour, not PC $pc ($want) (look: $look)"
      continue
    fi
    distance=$(channel_distance "$got" "$want")
    [ "$distance" -gt "$largest" ] && largest=$distance
    check "$what: $name $got within 16 of PC $pc $want ($distance)" test "$distance" -le 16
  done
}

# judge_exact WHAT ROW COL LOOK: the cell's look is LOOK.
judge_exact() { check_eq "$1" "$(snap_look "$2" "$3")" "$4"; }

# The cells of the screens and the PC colours they are drawn in: "ROW COL
# FG BG WHAT". The colour editor with the built-in values (item n on row
# n + 2) and a start-up file that gives items 1 and 2 backgrounds 2 and 3.
# Grid column 0 lies left of the screen, in the border: red (4) on the title.
title_cells=("10 35 15 0 title" "12 27 15 0 maker's-notice" "20 40 7 0 prompt" "10 0 4 4 border")
question_cells=("12 2 7 0 question")
editor_cells=("1 2 4 0 header" "3 3 9 0 panel" "3 32 9 0 numbers" "11 30 9 0 indicator"
  "19 13 7 0 legend" "24 5 7 0 foot"
  "3 40 10 2 item-1-X" "4 40 11 3 item-2-X" "5 40 14 4 item-3-X" "6 40 7 4 item-4-X"
  "7 40 7 6 item-5-X-brown" "8 40 8 5 item-6-X" "9 40 0 7 item-7-X" "10 40 14 1 item-8-X")
strip_cells=()
for k in 1 2 3 4 5 6 7 8 9; do strip_cells+=("22 $((2 * k + 1)) $k 0 strip-$k"); done
for k in 10 11 12 13 14 15; do strip_cells+=("22 $((3 * k - 8)) $k 0 strip-$k"); done
# The single-colour monitor: its samples (120 as the rendition it names, 8
# on 7) and the X of its built-in values 7, 112, 15, 7, 112, 112, 7, 112.
single_cells=("22 13 7 0 sample-7" "22 15 15 0 sample-15" "22 18 0 7 sample-112" "22 22 8 7 sample-120"
  "3 35 7 0 item-1-X" "4 35 0 7 item-2-X" "5 35 15 0 item-3-X")

colour_file() {
  local dir
  dir=$(quelt_new_dir)
  printf '&A 7,7,42\r\n&B 7,7,59\r\n' >"$dir/KORVANE.INI"
  echo "$dir"
}

# judge_cells JUDGE CELL...: JUDGE (pc, or a look maker) over the cells.
# A look maker prints the look expected for PC colours FG and BG.
judge_cells() {
  local judge=$1 cell row col fg bg what
  shift
  for cell in "$@"; do
    read -r row col fg bg what <<<"$cell"
    if [ "$judge" = pc ]; then
      judge_pc "$LABEL $what" "$row" "$col" "$fg" "$bg"
    else
      judge_exact "$LABEL $what" "$row" "$col" "$("$judge" "$fg" "$bg")"
    fi
  done
}
sixteen_look() { echo "fg=$(pc_colour16 "$1") bg=$(pc_colour16 "$2")"; }
eight_look() {
  local bold=""
  [ "$1" -ge 8 ] && bold=" bold"
  echo "fg=$(pc_colour16 $(($1 & 7))) bg=$(pc_colour16 "$2")$bold"
}
shared_look() { echo "fg=$(pc_colour "$1") bg=$(pc_colour "$2")"; }

# shell_colours WHAT: after the run the shell's prompt and what it types
# come in the terminal's own colours: no colour was left set.
shell_colours() {
  local row
  snap
  row=$(grep -n 'quelt-ended\$' "$QUELT_TMP/snap" | tail -n 1 | cut -d: -f1)
  send_text 'typed'
  wait_until "'typed' at the prompt" 5 screen_has 'quelt-ended$ typed'
  snap
  check_eq "$1: the shell's prompt in its own colours" "$(style_at "$row" 1 <"$QUELT_TMP/snap")" "fg=default bg=default"
  check_eq "$1: typed text in the shell's own colours" "$(style_at "$row" 15 <"$QUELT_TMP/snap")" "fg=default bg=default"
}

# walk JUDGE [quelt_start OPTION...]: the title (with its border, in a pane
# larger than the screen), the question and the colour editor; then the
# single-colour monitor's editor.
walk() {
  local judge=$1
  shift
  quelt_start -s 90x27 -d "$(colour_file)" "$@"
  to_title || return 1
  snap
  judge_cells "$judge" "${title_cells[@]}"
  to_question || return 1
  snap
  judge_cells "$judge" "${question_cells[@]}"
  send y
  wait_menu y || return 1
  snap
  judge_cells "$judge" "${editor_cells[@]}" "${strip_cells[@]}"
  send Escape
  check_eq "$LABEL: Esc" "$(wait_exit)" 0
  terminal_given_back "$LABEL"
  shell_colours "$LABEL"
  quelt_start -s 90x27 "$@"
  to_menu n || return 1
  snap
  judge_cells "$judge" "${single_cells[@]}"
  send Escape
  check_eq "$LABEL single colour: Esc" "$(wait_exit)" 0
  terminal_given_back "$LABEL single colour"
}

LABEL="tmux-256color:"
walk pc -t tmux-256color
figure "tmux-256color: largest channel distance from the PC palette" "$largest"
# The same judged exactly: the entries nearest to the PC's.
LABEL="tmux-256color, exact:"
walk shared_look -t tmux-256color
LABEL="xterm-256color:"
walk shared_look -t xterm-256color

# Direct colour: the PC's own values, black and blue raised by one step of
# green, out of the palette's numbers.
largest=0
LABEL="tmux-direct:"
walk pc -t tmux-direct
figure "tmux-direct: largest channel distance from the PC palette" "$largest"

# The terminal's own palette, as before: by the option, and by the
# environment; the option wins over the environment.
LABEL="--palette=terminal:"
walk sixteen_look -t tmux-256color -- --palette=terminal
LABEL="QUELT_PALETTE=terminal:"
walk sixteen_look -t tmux-256color -e QUELT_PALETTE=terminal
LABEL="QUELT_PALETTE=terminal --palette=pc:"
walk shared_look -t tmux-256color -e QUELT_PALETTE=terminal -- --palette=pc
quelt_start -t tmux-256color -e QUELT_PALETTE=bright
check_eq "QUELT_PALETTE=bright: a usage error" "$(wait_exit)" 2
check_contains "QUELT_PALETTE=bright: the message" "$(cat "$QUELT_META/stderr")" \
  "invalid QUELT_PALETTE 'bright'; use pc or terminal"

# Fewer colours: as before.
LABEL="xterm-16color:"
walk sixteen_look -t xterm-16color
for term in xterm linux screen; do
  LABEL="$term:"
  walk eight_look -t "$term"
done

# The adapter (NO_COLOR, or --display=adapter): renditions alone.
for how in "-e NO_COLOR=1" "-- --display=adapter"; do
  # shellcheck disable=SC2086  # the option and its word
  quelt_start -t tmux-256color $how
  to_menu mono || continue
  snap
  check_eq "adapter ($how): no colour anywhere" "$(grep -c '38;5\|48;5\|38;2' "$QUELT_TMP/snap")" 0
  judge_exact "adapter ($how): item 7's X (1) underlined" 9 54 "fg=default bg=default underline"
  send Escape
  wait_exit >/dev/null
done

# --check --color=always on a 256-colour TERM: each item's multi-colour
# value in the colours of the editor's X for it; the adapter's 129 as the
# adapter's editor draws it, underlined without blink.
dir=$(quelt_new_dir)
printf '&A 129,7,42\r\n&B 7,7,59\r\n' >"$dir/KORVANE.INI"
report=$(cd "$dir" && TERM=tmux-256color "$QUELT" --check --color=always)
check_eq "--check --color=always: exit status" "$?" 0
quelt_start -t tmux-256color -d "$dir"
to_menu y || exit 1
snap
row=3
for letter in A B C D E F G H; do
  line=$(grep "^$letter " <<<"$report")
  # The multi-colour value is the line's last sample.
  sgr=$(grep -o $'\e\[0;[0-9;]*m' <<<"$line" | tail -n 1)
  sgr=${sgr#$'\e[0;'}
  sgr=${sgr%m}
  IFS=';' read -r -a codes <<<"$sgr"
  check_eq "--check item $letter: the editor's colours" "fg=${codes[2]} bg=${codes[5]}" "$(snap_look "$row" 40)"
  row=$((row + 1))
done
send Escape
wait_exit >/dev/null
# sgr N: the Nth SGR sequence of the line on standard input, ESC as E.
sgr() { grep -o $'\e\[0;[0-9;]*m' | sed -n "${1}p" | tr '\033' E; }
check_eq "--check --palette=terminal: item E in today's codes" \
  "$(cd "$dir" && TERM=tmux-256color "$QUELT" --check --color=always --palette=terminal | grep '^E ' | sgr 3)" "E[0;37;43m"
check_eq "--check on xterm-16color: item E in today's codes" \
  "$(cd "$dir" && TERM=xterm-16color "$QUELT" --check --color=always | grep '^E ' | sgr 3)" "E[0;37;43m"
check_eq "--check: the adapter's 129 underlined, no blink" "$(grep '^A ' <<<"$report" | sgr 1)" "E[0;4m"
quelt_start -t tmux-256color -d "$dir" -- --display=adapter
to_menu mono || exit 1
snap
judge_exact "adapter editor: item 1's X for 129 underlined, no blink" 3 54 "fg=default bg=default underline"
send Escape
wait_exit >/dev/null
