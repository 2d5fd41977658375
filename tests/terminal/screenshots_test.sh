# scripts/screenshots.sh makes the README's pictures from a real run: each
# PNG is an 80x25 screen of 10x20 cells, and the pictures show the screens
# (the colour editor's sample of item 1 yellow on blue and item 5's brown,
# in the PC's colours; the adapter's reverse sample).
source "$(dirname "$0")/../support/tmux_lib.sh"
# Its tools are the screenshots group's, not the test group's.
command -v rsvg-convert >/dev/null 2>&1 || {
  skip "screenshots: rsvg-convert is missing (bash scripts/install-deps.sh screenshots installs it)"
  exit 77
}

root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(quelt_new_dir)
log=$(KEEP=1 TMPDIR=$QUELT_TMP bash "$root/scripts/screenshots.sh" "$QUELT" "$out" 2>&1)
check_eq "screenshots.sh: exit status" "$?" 0
for name in title colour-editor monochrome-editor; do
  png=$out/$name.png
  check_eq "$name.png: a PNG" "$(head -c 8 "$png" | od -An -tx1 | xargs)" "89 50 4e 47 0d 0a 1a 0a"
  # The size is in the IHDR chunk: width and height, four bytes each.
  check_eq "$name.png: 800x500" "$(od -An -tu1 -j 16 -N 8 "$png" | xargs)" "0 0 3 32 0 0 1 244"
done
work=$(ls -d "$QUELT_TMP"/quelt-screenshots.* | head -n 1)
check_contains "title: its text" "$(cat "$work/title.svg")" ">Q</text>"
# Item 1's sample, 14 on 1 by default: a blue cell under a yellow X, in
# the 256-colour entries nearest to the PC's (FFFF55 as FFFF5F, 0000AA as
# 0000AF); item 5's, 7 on 6, light grey on brown (AA5500 as AF5F00).
check "colour editor: a yellow X" grep -q 'fill="#ffff5f">X</text>' "$work/colour-editor.svg"
check "colour editor: on blue" grep -q 'fill="#0000af"/>' "$work/colour-editor.svg"
check "colour editor: a brown cell" grep -q 'fill="#af5f00"/>' "$work/colour-editor.svg"
check "monochrome editor: a reverse cell" grep -q 'fill="#aaaaaa"/>' "$work/monochrome-editor.svg"
[ "$QUELT_FAILURES" -eq 0 ] || printf '%s\n' "$log"
