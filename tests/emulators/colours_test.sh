# The colour editor's colours as the user sees them, in xterm, sakura and
# kitty with their default palettes, on a virtual X server: a picture of the
# emulator's window (xwd) shows item 5's sample, 7 on 6, on a brown cell
# within 16 of the PC's AA5500 in every channel, the strip's 15 digits in
# their PC colours, and every item's sample in its PC foreground and
# background. sakura and kitty run the program with their own TERM
# (xterm-256color, xterm-kitty); xterm with xterm-256color, as its own on
# Debian is xterm, with 8 colours, which keeps the terminal's palette.
# The figures are the largest channel distance from the PC palette over
# every sample, for the closing table (run against an older build, they
# give its distances as well).
source "$(dirname "$0")/../support/emulator_lib.sh"
source "$(dirname "$0")/../support/pc_colours.sh"
command -v xwd >/dev/null 2>&1 || { skip "colours: xwd is not installed (make test installs x11-apps)"; exit 77; }
command -v python3 >/dev/null 2>&1 || { skip "colours: python3 is not installed"; exit 77; }

# The picture's cells: "ROW COL FG BG WHAT" in grid coordinates of the
# 40-column screen, which stands at window columns 21-60 of the 80x24
# window (rows 1-24). The strip's digits on row 22, the item rows' X in
# column 40 with the built-in values.
cells=()
for k in 1 2 3 4 5 6 7 8 9; do cells+=("22 $((2 * k + 1)) $k 0 strip-$k"); done
for k in 10 11 12 13 14 15; do cells+=("22 $((3 * k - 8)) $k 0 strip-$k"); done
cells+=("3 40 14 1 item-1-X" "4 40 12 0 item-2-X" "5 40 14 4 item-3-X" "6 40 7 4 item-4-X"
  "7 40 7 6 item-5-X" "8 40 8 5 item-6-X" "9 40 0 7 item-7-X" "10 40 14 1 item-8-X")

# cell_colours PICTURE: for each cell of $EMU_TMP/cells ("ROW COL" window
# cells, 1-based), "BG FG" as RRGGBB: the cell's most frequent colour, and
# the colour in it farthest from that (a glyph's full stroke, not its
# blended edge). The cell is the window's size over 80x24, its outer
# quarter left out on every side so that no neighbour is read.
cell_colours() {
  python3 - "$1" "$EMU_TMP/cells" "$EMU_WIDTH" "$EMU_HEIGHT" <<'EOF'
import struct, sys
from collections import Counter
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
header_size, width, height = h[0], h[4], h[5]
byte_order, bits_per_pixel, bytes_per_line = h[7], h[11], h[12]
masks, ncolours = h[14:17], h[19]
start = header_size + 12 * ncolours
step = bits_per_pixel // 8
def shift(mask):
    s = 0
    while mask and not mask & 1:
        mask >>= 1
        s += 1
    return s
shifts = [shift(m) for m in masks]
def pixel(x, y):
    at = start + y * bytes_per_line + x * step
    value = int.from_bytes(data[at:at + step], "little" if byte_order == 0 else "big")
    return tuple((value & m) >> s for m, s in zip(masks, shifts))
cw, ch = int(sys.argv[3]) / 80, int(sys.argv[4]) / 24
for line in open(sys.argv[2]):
    row, col = map(int, line.split())
    x0, x1 = int((col - 0.75) * cw), int((col - 0.25) * cw)
    y0, y1 = int((row - 0.8) * ch), int((row - 0.2) * ch)
    seen = Counter(pixel(x, y) for x in range(x0, x1 + 1) for y in range(y0, y1 + 1)
                   if 0 <= x < width and 0 <= y < height)
    bg = seen.most_common(1)[0][0]
    fg = max(seen, key=lambda c: max(abs(a - b) for a, b in zip(c, bg)))
    print("%02x%02x%02x %02x%02x%02x" % (bg + fg))
EOF
}


# shoot NAME: the emulator's window as an xwd picture; two pictures alike
# in a row (the emulator has drawn all it was sent) count.
shoot() {
  xwd -silent -id "$EMU_WINDOW" -out "$EMU_TMP/$1.new" 2>/dev/null || return 1
  if [ -e "$EMU_TMP/$1.xwd" ] && cmp -s "$EMU_TMP/$1.new" "$EMU_TMP/$1.xwd"; then return 0; fi
  mv "$EMU_TMP/$1.new" "$EMU_TMP/$1.xwd"
  return 1
}

# stop_emulator: the emulator and its X server, before the next one.
stop_emulator() {
  local pid
  for pid in "${EMU_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${EMU_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  EMU_PIDS=()
  # The next emulator's server and shell write these afresh.
  rm -f "$EMU_TMP/display" "$EMU_TMP/prompts"
}

for emulator in xterm sakura kitty; do
  if ! command -v "$emulator" >/dev/null 2>&1; then
    skip "colours: $emulator is not installed (make test installs it)"
    continue
  fi
  emu_needs "$emulator"
  emu_start "$emulator" || { stop_emulator; continue; }
  emu_type 'echo "$TERM" >"$EMU_TMP/term"'
  emu_wait_prompt
  term=$(cat "$EMU_TMP/term")
  [ "$emulator" = xterm ] && term=xterm-256color
  note "$emulator: its own TERM is $(cat "$EMU_TMP/term"), the run's $term"
  # q as emu_quelt runs it.
  rm -f "$EMU_TMP/pid"
  emu_type "TERM=$term q --display=multi"
  emu_wait_for "the program's start" 10 test -s "$EMU_TMP/pid" || { stop_emulator; continue; }
  EMU_QUELT_PID=$(cat "$EMU_TMP/pid")
  emu_wait_for "the title" 10 emu_quelt_waiting -1 || { stop_emulator; continue; }
  emu_past_title || { stop_emulator; continue; }
  rm -f "$EMU_TMP/editor.xwd"
  emu_wait_for "a settled picture of the editor" 20 shoot editor
  : >"$EMU_TMP/cells"
  for cell in "${cells[@]}"; do
    read -r row col _ _ _ <<<"$cell"
    echo "$row $((20 + col))" >>"$EMU_TMP/cells"
  done
  mapfile -t seen < <(cell_colours "$EMU_TMP/editor.xwd")
  largest=0
  index=0
  for cell in "${cells[@]}"; do
    read -r _ _ fg bg what <<<"$cell"
    read -r got_bg got_fg <<<"${seen[index]}"
    index=$((index + 1))
    for part in "background $got_bg $bg" "foreground $got_fg $fg"; do
      read -r name got pc <<<"$part"
      # A sample whose foreground is its background shows no glyph.
      [ "$name" = foreground ] && [ "$fg" = "$bg" ] && continue
      distance=$(channel_distance "$got" "$(pc_rgb "$pc")")
      [ "$distance" -gt "$largest" ] && largest=$distance
      case $what in
        item-5-X | strip-*)
          check "$emulator: $what's $name $got within 16 of PC $pc $(pc_rgb "$pc") ($distance)" test "$distance" -le 16 ;;
        *) note "$emulator: $what's $name $got, PC $pc $(pc_rgb "$pc") ($distance)" ;;
      esac
    done
  done
  figure "$emulator: largest channel distance from the PC palette" "$largest"
  emu_key Escape
  emu_wait_prompt
  set -- $EMU_PROMPT
  check_eq "$emulator: Esc, the run's status" "$1" 0
  stop_emulator
done
