# The PC's 16 colours and the terminal palette entries they are drawn with,
# for the scripts that judge colours on screen (tmux or a real emulator).
#   pc_colour N           the 256-colour palette entry that PC colour N is drawn
#                         with on a 256-colour terminal: the nearest of the
#                         cube and the grey ramp (PC 6 brown AA5500 -> 130,
#                         AF5F00), as the runs' default TERM has it.
#   pc_colour16 N         the terminal palette number that PC colour N is drawn
#                         with on a 16-colour terminal, and with
#                         --palette=terminal (PC 1 blue -> 4, 4 red -> 1).
#   palette_rgb N         the RGB value (RRGGBB, lower case) of 256-colour
#                         palette entry N, 16 to 255; "theme" for 0-15, whose
#                         colours are the terminal's own.
#   pc_rgb N              the RGB value of PC colour N, as the PC shows it.
#   channel_distance RRGGBB RRGGBB  the largest of the three differences.

pc_colour() {
  local palette=(16 19 34 37 124 127 130 248 240 63 83 87 203 207 227 231)
  echo "${palette[$1]}"
}
pc_colour16() {
  local palette=(0 4 2 6 1 5 3 7 8 12 10 14 9 13 11 15)
  echo "${palette[$1]}"
}
palette_rgb() {
  local n=$1 levels=(0 95 135 175 215 255)
  if [ "$n" -lt 16 ]; then
    echo theme
  elif [ "$n" -ge 232 ]; then
    printf '%02x%02x%02x\n' $((8 + 10 * (n - 232))) $((8 + 10 * (n - 232))) $((8 + 10 * (n - 232)))
  else
    n=$((n - 16))
    printf '%02x%02x%02x\n' "${levels[n / 36]}" "${levels[n / 6 % 6]}" "${levels[n % 6]}"
  fi
}
pc_rgb() {
  local pc=(000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa
            555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff)
  echo "${pc[$1]}"
}

channel_distance() {
  local a=$1 b=$2 i d best=0
  for i in 0 2 4; do
    d=$((16#${a:i:2} - 16#${b:i:2}))
    [ "$d" -lt 0 ] && d=$((-d))
    [ "$d" -gt "$best" ] && best=$d
  done
  echo "$best"
}
