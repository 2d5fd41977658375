# The look of one cell in the output of `tmux capture-pane -e`: run with
# LC_ALL=C and -v row=ROW -v column=COL over the lines up to ROW. Prints
# "fg=F bg=B" and then any of bold, underline, blink, reverse, or "none" past
# the row's last character. F and B are palette numbers or "default" (an
# RGB colour shows as rgb(R,G,B)). Bytes 0x80-0xbf continue a UTF-8
# character and take no column; escapes other than SGR take none either.
# With -v all=1 instead: every character of the input with its look.

function reset() { fg = bg = "default"; split("", on) }

function sgr(params,    p, n, i, c, colour) {
  n = split(params == "" ? "0" : params, p, ";")
  for (i = 1; i <= n; i++) {
    c = p[i] + 0
    if (c == 0) reset()
    else if (c in starts) on[starts[c]] = 1
    else if (c in ends) delete on[ends[c]]
    else if (c == 39) fg = "default"
    else if (c == 49) bg = "default"
    else if (c >= 30 && c <= 37 || c >= 90 && c <= 97) fg = c % 10 + (c >= 90) * 8
    else if (c >= 40 && c <= 47 || c >= 100 && c <= 107) bg = c % 10 + (c >= 100) * 8
    else if (c == 38 || c == 48) {
      if (p[i + 1] == 5) { colour = p[i + 2] + 0; i += 2 }
      else { colour = "rgb(" p[i + 2] "," p[i + 3] "," p[i + 4] ")"; i += 4 }
      if (c == 38) fg = colour; else bg = colour
    }
  }
}

function look(    out, k) {
  out = "fg=" fg " bg=" bg
  for (k = 1; k <= 4; k++) if (names[k] in on) out = out " " names[k]
  return out
}

function show() {
  print look()
  found = 1
  exit
}

# The text of one piece between escapes: cells from at + 1 on. With -v
# all=1 every character is printed instead, as "ROW COL CHARACTER LOOK".
function cells(text,    i, characters) {
  if (all) {
    characters = text
    gsub(/[\300-\367][\200-\277]*/, "?", characters)
    for (i = 1; i <= length(characters); i++) print NR, at + i, substr(characters, i, 1), look()
  }
  gsub(/[\200-\277]/, "", text)
  if (NR == row && column > at && column <= at + length(text)) show()
  at += length(text)
}

BEGIN {
  split("bold underline blink reverse", names, " ")
  starts[1] = "bold"; starts[4] = "underline"; starts[5] = "blink"; starts[7] = "reverse"
  ends[22] = "bold"; ends[24] = "underline"; ends[25] = "blink"; ends[27] = "reverse"
  reset()
}

{
  at = 0
  n = split($0, piece, "\033")
  cells(piece[1])
  for (k = 2; k <= n; k++) {
    text = piece[k]
    if (match(text, /^\[[0-?]*[ -\/]*[@-~]/)) {
      if (substr(text, RLENGTH, 1) == "m") sgr(substr(text, 2, RLENGTH - 2))
      text = substr(text, RLENGTH + 1)
    } else {
      text = substr(text, 2)
    }
    cells(text)
  }
}

END { if (!found && !all) print "none" }
