# Sourced by fault tests: a sampler that looks at KORVANE.INI thousands of
# times a second while a test runs, made of shell builtins only.
#   start_sampler DIR EXISTED   starts it on DIR/KORVANE.INI; EXISTED yes when
#                               the name must never be empty of a file.
#   stop_sampler                stops it; adds to SAMPLES and BAD_SAMPLES and
#                               fails when this run had a bad sample.
# A sample is bad when the name holds nothing after it held a file (or at
# all, with EXISTED yes), holds a link, a directory or a FIFO, or a file that
# is not whole: the header, whole records of 128 bytes, the 1Ah mark last.
# A sampler that does not stop opened a FIFO put there in between: bad too.
#   whose FILE                  whose settings FILE holds, for two writers:
#                               a (frame 15 on 4), b (frame 12 on 4), old (the
#                               bytes of $old_file), none or ?.

SAMPLES=0
BAD_SAMPLES=0

whose() {
  [ -f "$1" ] || { echo none; return; }
  if grep -q $'&C 15,15,79\r' "$1"; then echo a
  elif grep -q $'&C 15,15,76\r' "$1"; then echo b
  elif cmp -s "$1" "$old_file"; then echo old
  else echo "?"; fi
}

sampler() {
  local file=$1/KORVANE.INI stop=$2 out=$3 existed=$4 samples=0 bad=0 content fd
  local header='KORVANE Start-up file created/revised '
  while [ ! -e "$stop" ]; do
    samples=$((samples + 1))
    if [ -L "$file" ] || [ -d "$file" ] || [ -p "$file" ]; then
      bad=$((bad + 1))
      continue
    fi
    # One open decides: a name that cannot be opened holds nothing.
    if ! exec {fd}<"$file"; then
      [ "$existed" = yes ] && bad=$((bad + 1))
      continue
    fi 2>/dev/null
    existed=yes
    content=""
    IFS= read -r -d '' -N 65536 -u "$fd" content 2>/dev/null
    exec {fd}<&-
    if [ ${#content} -eq 0 ] || [ $((${#content} % 128)) -ne 0 ] || [ "${content: -1}" != $'\032' ] ||
      [ "${content:0:${#header}}" != "$header" ]; then
      bad=$((bad + 1))
    fi
  done
  echo "$samples $bad" >"$out"
}

start_sampler() {
  rm -f "$QUELT_TMP/sampler.stop" "$QUELT_TMP/sampler.out"
  LC_ALL=C sampler "$1" "$QUELT_TMP/sampler.stop" "$QUELT_TMP/sampler.out" "$2" &
  SAMPLER_PID=$!
}

stop_sampler() {
  local counts tries=0
  : >"$QUELT_TMP/sampler.stop"
  while kill -0 "$SAMPLER_PID" 2>/dev/null && [ $tries -lt 40 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  if kill -0 "$SAMPLER_PID" 2>/dev/null; then
    kill "$SAMPLER_PID" 2>/dev/null
    wait "$SAMPLER_PID" 2>/dev/null
    BAD_SAMPLES=$((BAD_SAMPLES + 1))
    return 1
  fi
  wait "$SAMPLER_PID" 2>/dev/null
  read -r -a counts <"$QUELT_TMP/sampler.out"
  SAMPLES=$((SAMPLES + counts[0]))
  BAD_SAMPLES=$((BAD_SAMPLES + counts[1]))
  [ "${counts[1]}" -eq 0 ]
}
