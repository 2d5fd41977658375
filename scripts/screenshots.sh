#!/usr/bin/env bash
# Makes the README's pictures from a real run: the built program driven in
# tmux to the title, the colour editor and the monochrome display adapter's
# editor, each screen captured with its colours (tmux capture-pane -e),
# turned into SVG by scripts/screen_svg.pl and rendered to PNG by
# rsvg-convert. The runs' TERM is xterm-256color, so the pictures show the
# colours every 256-colour terminal shows, the 256-colour entries nearest to
# the PC's. Not part of make test. What it needs:
# scripts/install-deps.sh screenshots.
# Usage: scripts/screenshots.sh [PROGRAM [OUTPUT_DIR]]
#        (defaults build/quelt and doc/screenshots; run from the source root;
#        KEEP=1 keeps the captures and the SVG files in the work directory)
set -euo pipefail

program=$(realpath "${1:-build/quelt}")
out=${2:-doc/screenshots}
here=$(cd "$(dirname "$0")" && pwd)
for tool in tmux rsvg-convert perl; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is missing; run scripts/install-deps.sh screenshots" >&2; exit 1; }
done
[ -x "$program" ] || { echo "screenshots.sh: $program is not built" >&2; exit 1; }
mkdir -p "$out"

work=$(mktemp -d "${TMPDIR:-/tmp}/quelt-screenshots.XXXXXX")
socket="quelt-screenshots-$$"
qtmux() { SHELL=/bin/sh tmux -u -L "$socket" -f /dev/null "$@"; }
trap 'qtmux kill-server >/dev/null 2>&1 || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
# A start-up file as a site might have it: the command window's frame
# bright white on blue, the output window yellow on blue, REPLACE mode.
printf 'KORVANE Start-up file created/revised 12-22-2026\r\n%%E\r\n%%C\r\n&C 15,15,31\r\n&H 112,112,30\r\n\032' \
  >"$work/KORVANE.INI"

columns=80 rows=25
# start ENV...: the program in a fresh window of 80x25, in the work directory.
start() {
  qtmux kill-server >/dev/null 2>&1 || true
  qtmux new-session -d -x "$columns" -y "$rows" -c "$work" \
    "env -u NO_COLOR TERM=xterm-256color LC_ALL=C.UTF-8 $* $(printf %q "$program"); sleep 60"
}
# wait_for TEXT: until the screen shows TEXT (10 s at most).
wait_for() {
  local tries=0
  until qtmux capture-pane -p | grep -qF -- "$1"; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { echo "screenshots.sh: '$1' never showed" >&2; qtmux capture-pane -p >&2; exit 1; }
    sleep 0.05
  done
  sleep 0.2  # the rest of the frame
}
# shoot NAME: the screen as it is now, to NAME.png.
shoot() {
  qtmux capture-pane -e -p -N >"$work/$1.screen"
  perl "$here/screen_svg.pl" "$columns" "$rows" <"$work/$1.screen" >"$work/$1.svg"
  rsvg-convert -o "$out/$1.png" "$work/$1.svg"
  echo "screenshots.sh: $out/$1.png"
}

start
wait_for "Press any key"
shoot title

qtmux send-keys x
wait_for "multi-color"
qtmux send-keys y
wait_for "Enter PF# or <esc>:"
shoot colour-editor

start NO_COLOR=1
wait_for "Press any key"
qtmux send-keys x
wait_for "Enter PF# or <esc>:"
shoot monochrome-editor
