# Start-up files as the writer makes them, for a test to place or compare.
#   write_whole_record PATH TEXT  TEXT padded with 1Ah to 128 bytes, as the
#                         writer leaves a short start-up file.
#   expected_file LINE... a file as the writer makes it (CR LF after each line,
#                         then 1Ah up to the next multiple of 128 bytes); prints
#                         its path, in QUELT_TMP.
#   same_content A B      A and B are the same bytes, the header's date aside.

write_whole_record() {
  {
    printf '%s' "$2"
    head -c $((128 - ${#2})) /dev/zero | tr '\0' '\032'
  } >"$1"
}

expected_file() {
  local line size
  for line in "$@"; do printf '%s\r\n' "$line"; done >"$QUELT_TMP/expected"
  printf '\032' >>"$QUELT_TMP/expected"
  size=$(stat -c %s "$QUELT_TMP/expected")
  while [ $((size % 128)) -ne 0 ]; do
    printf '\032' >>"$QUELT_TMP/expected"
    size=$((size + 1))
  done
  echo "$QUELT_TMP/expected"
}

same_content() {
  local pattern='s/revised [0-9][0-9]-[0-9][0-9]-[0-9]{4}/revised DATE/'
  [ -f "$1" ] && [ -f "$2" ] || return 1
  cmp -s "$1" "$2" && return 0
  cmp -s <(LC_ALL=C sed -E "$pattern" "$1") <(LC_ALL=C sed -E "$pattern" "$2")
}
