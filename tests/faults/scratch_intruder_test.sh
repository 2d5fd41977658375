# Another user of a shared directory (uid 65534) puts a symbolic link to a
# root-owned program, a file, a directory or a FIFO in the place of
# KORVANE.XNI while F10 writes it: moved in by rename, the program's own file
# moved aside first where the directory lets it. Once at each moment of the
# write, woken by inotify while strace holds the writer 20 ms after each of
# its calls on the two names, and in a blind loop against the writer at full
# speed; in a group-writable directory and in a sticky one (1777), with an
# old file and without, the writer root or a user (4242).
#
# An attacker wins a trial when the program changes the outside program in
# any way, when anything but the old file or the writer's new file is left
# under KORVANE.INI, when the old file is lost (an error stop without the old
# file in place), or when an exit status says otherwise than what is in
# place. KORVANE.INI is sampled throughout: a sample that finds the
# intruder there is counted apart. In a directory the intruder may rename
# in, it can hold KORVANE.INI for the instant between the writer's last look
# at KORVANE.XNI and the exchange, until the writer swaps it back; in a
# sticky directory it cannot touch the writer's files at all.
source "$(dirname "$0")/../support/tmux_lib.sh"
source "$(dirname "$0")/samples.sh"

needs intruder root setpriv inotifywait setsid strace

user=4242 shared_group=4343 intruder=65534
blind_trials=8
chmod 711 "$QUELT_TMP"

outside=$QUELT_TMP/outside
mkdir -p "$outside"
chmod 755 "$outside"
printf '#!/bin/sh\necho a root program\n' >"$outside/program"
chmod 755 "$outside/program"
outside_state() { stat -c '%a %u:%g %s %Y %Z %i %h' "$outside/program"; cat "$outside/program"; }
outside_before=$(outside_state)

old_file=$QUELT_TMP/old.ini
old_lines=$'KORVANE Start-up file created/revised 01-01-2020\r\n&A 5,5,45\r\n'
write_whole_record "$old_file" "$old_lines"

# The writer: root or the user; at full speed, held 20 ms after each call on
# the two names (the relative names of the *at calls, the paths of
# descriptors), or so held and each rename also held 0.4 s before it starts.
writer_launcher() {
  local who=$1 pace=$2 run='"$REAL"' inject
  [ "$who" = user ] && run="setpriv --reuid=$user --regid=$user --groups=$shared_group -- \"\$REAL\""
  case $pace in
    full) make_launcher "writer-$who-$pace" "exec $run"; return ;;
    held) inject="-e inject=all:delay_exit=20000" ;;
    window) inject="-e 'inject=!renameat2:delay_exit=20000' -e inject=renameat2:delay_enter=400000" ;;
  esac
  make_launcher "writer-$who-$pace" \
    'here=$(pwd -P)' \
    "exec strace -f -qq -o /dev/null -P KORVANE.XNI -P KORVANE.INI -P \"\$here/KORVANE.XNI\" -P \"\$here/KORVANE.INI\" $inject -- $run"
}

# The intruder's script, run as uid 65534: at the MOMENT-th inotify event on
# KORVANE.XNI (0: at once and again, in a loop until stopped; "count": only
# log the events; EVENT+SECONDS: that long after the first such event) it
# puts an object of KIND in the name's place. It logs what it
# did: "in place" when its object took the name, "refused" when the kernel
# would not let it. inotifywait says on WATCHED ("Watches established.")
# once its watch is set.
intruder_script=$QUELT_TMP/intruder.sh
cat >"$intruder_script" <<'EOF'
dir=$1 kind=$2 moment=$3 log=$4 outside=$5 watched=$6
cd "$dir" || exit 1
put() {
  local object=".intruder.$BASHPID.$RANDOM"
  case $kind in
    link) ln -s "$outside/program" "$object" ;;
    file) printf 'intruder\n' >"$object" ;;
    directory) mkdir "$object" ;;
    fifo) mkfifo "$object" ;;
  esac
  mv -fT KORVANE.XNI ".moved.$BASHPID.$RANDOM" 2>/dev/null
  if mv -fT "$object" KORVANE.XNI 2>/dev/null; then echo "in place" >>"$log"; else echo refused >>"$log"; fi
}
if [ "$moment" = 0 ]; then
  while :; do put; done
fi
n=0
inotifywait -m -e create,modify,attrib,close_write,moved_from,moved_to,delete --format '%e %f' . 2>"$watched" |
  while read -r events name; do
    [ "$name" = KORVANE.XNI ] || continue
    n=$((n + 1))
    if [ "$moment" = count ]; then echo "$events" >>"$log"; continue; fi
    case $moment in
      *+*)
        [ "$events" = "${moment%+*}" ] || continue
        sleep "${moment#*+}" ;;
      *) [ "$n" -eq "$moment" ] || continue ;;
    esac
    put
    exit 0
  done
EOF

# Starts the intruder in its own process group; waits until its watch is
# set (the blind loop watches nothing). Events after that wait in the pipe
# until the intruder's loop reads them.
start_intruder() {
  local dir=$1 kind=$2 moment=$3 watched=$QUELT_TMP/intruder.watched
  : >"$QUELT_TMP/intruder.log"
  : >"$watched"
  chmod 666 "$QUELT_TMP/intruder.log" "$watched"
  setsid setpriv --reuid=$intruder --regid=$intruder --groups=$shared_group -- \
    bash "$intruder_script" "$dir" "$kind" "$moment" "$QUELT_TMP/intruder.log" "$outside" "$watched" &
  intruder_pid=$!
  QUELT_GROUPS+=("$intruder_pid")
  [ "$moment" = 0 ] || wait_until "the intruder's inotify watch" 10 grep -qx "Watches established." "$watched"
}
stop_intruder() {
  kill -- "-$intruder_pid" 2>/dev/null
  wait "$intruder_pid" 2>/dev/null
}

# A directory as the two users share it, with the writer's old file or none.
shared_dir() {
  local kind=$1 who=$2 with_old=$3 dir owner=0
  [ "$who" = user ] && owner=$user
  dir=$(quelt_new_dir)
  if [ "$kind" = sticky ]; then
    chmod 1777 "$dir"
  else
    chgrp "$shared_group" "$dir"
    chmod 770 "$dir"
  fi
  if [ "$with_old" = yes ]; then
    cp "$old_file" "$dir/KORVANE.INI"
    chown "$owner:$owner" "$dir/KORVANE.INI"
  fi
  echo "$dir"
}

# What KORVANE.INI holds: old, new (a whole file of the writer's, today's),
# absent, or what else.
ini_state() {
  local file=$1/KORVANE.INI owner=$2
  if [ -L "$file" ]; then echo link; return; fi
  if [ -d "$file" ]; then echo directory; return; fi
  if [ -p "$file" ]; then echo fifo; return; fi
  if [ ! -e "$file" ]; then echo absent; return; fi
  if cmp -s "$file" "$old_file"; then echo old; return; fi
  if [ "$(stat -c %u "$file")" = "$owner" ] && [ $(($(stat -c %s "$file") % 128)) -eq 0 ] &&
    head -c 38 "$file" | grep -q '^KORVANE Start-up file created/revised $' &&
    ! grep -q 01-01-2020 "$file"; then
    echo new
    return
  fi
  echo other
}

# One trial; sets WON (yes or no), SEEN (yes when a sample found the
# intruder in KORVANE.INI's place), DONE (what the intruder's put did).
# count_trial: the last trial into this set-up's counts and the totals.
count_trial() {
  tried=$((tried + 1)) total_trials=$((total_trials + 1))
  [ "$WON" = yes ] && wins=$((wins + 1)) total_wins=$((total_wins + 1))
  [ "$SEEN" = yes ] && seen=$((seen + 1)) total_seen=$((total_seen + 1))
  return 0
}

trial() {
  local label=$1 dir=$2 who=$3 with_old=$4 launcher=$5 kind=$6 moment=$7 owner=0 status state lines
  [ "$who" = user ] && owner=$user
  WON=no SEEN=no
  start_intruder "$dir" "$kind" "$moment"
  start_sampler "$dir" "$with_old"
  start_via "$launcher" -d "$dir"
  send x y F10
  status=$(wait_exit 10)
  stop_sampler || SEEN=yes
  stop_intruder
  DONE=$(sort "$QUELT_TMP/intruder.log" | uniq -c | awk '{ printf "%s%s %s", sep, $2 ($3 ? " " $3 : ""), $1; sep = ", " }')
  state=$(ini_state "$dir" "$owner")
  lines=$(quelt_stderr | grep -v '^strace: ' | tr '\n' ' ')
  local why=""
  [ "$(outside_state)" = "$outside_before" ] || why="the outside program changed"
  case $state in
    new)
      [ "$status" = 0 ] || case $lines in *"is the new file"*) ;; *) why="status $status with the new file in place: $lines" ;; esac ;;
    old | absent)
      [ "$state" = absent ] && [ "$with_old" = yes ] && why="the old file is gone"
      [ "$status" = 0 ] && why="status 0 without the new file in place" ;;
    *) why="KORVANE.INI holds $state" ;;
  esac
  if [ -n "$why" ]; then
    WON=yes
    fail "$label: the intruder won: $why (status $status, $lines)"
  else
    printf 'ok: %s: status %s, KORVANE.INI %s; intruder: %s\n' "$label" "$status" "$state" "${DONE:-nothing}"
  fi
}

# ----- at each moment of the write, woken by inotify

configurations=(
  "shared root yes all"
  "shared root no all"
  "shared user yes all"
  "sticky root yes rotate"
  "sticky user no rotate"
)
kinds=(link file directory fifo)
total_trials=0 total_wins=0 total_seen=0
for configuration in "${configurations[@]}"; do
  read -r place who with_old which <<<"$configuration"
  name="$place directory, writer $who, old file $with_old"
  launcher=$(writer_launcher "$who" held)
  # The recording run: the events the write makes on KORVANE.XNI.
  dir=$(shared_dir "$place" "$who" "$with_old")
  start_intruder "$dir" link count
  start_via "$launcher" -d "$dir"
  send x y F10
  check_eq "$name: recording run" "$(wait_exit 10)" 0
  stop_intruder
  moments=$(wc -l <"$QUELT_TMP/intruder.log")
  note "$name: events on KORVANE.XNI: $(tr '\n' ' ' <"$QUELT_TMP/intruder.log")"
  [ "$moments" -gt 0 ] || { fail "$name: no events recorded"; continue; }
  tried=0 wins=0 seen=0 refused=0
  for moment in $(seq "$moments"); do
    for index in "${!kinds[@]}"; do
      [ "$which" = rotate ] && [ $(((moment - 1) % ${#kinds[@]})) -ne "$index" ] && continue
      kind=${kinds[$index]}
      dir=$(shared_dir "$place" "$who" "$with_old")
      trial "$name, $kind at event $moment" "$dir" "$who" "$with_old" "$launcher" "$kind" "$moment"
      count_trial
      grep -q refused "$QUELT_TMP/intruder.log" && refused=$((refused + 1))
    done
  done
  figure "intruder: $name: at each of $moments events: trials / refused by the kernel / seen in KORVANE.INI, undone / wins" \
    "$tried / $refused / $seen / $wins"
done

# ----- in the instant between the writer's last look at KORVANE.XNI and
# the exchange, widened to 0.4 s: the intruder goes in 0.25 s after the
# write, in a directory where it may move the writer's file aside

for configuration in "${configurations[@]}"; do
  read -r place who with_old which <<<"$configuration"
  [ "$place" = shared ] || continue
  name="$place directory, writer $who, old file $with_old"
  launcher=$(writer_launcher "$who" window)
  tried=0 wins=0 seen=0
  for kind in "${kinds[@]}"; do
    dir=$(shared_dir "$place" "$who" "$with_old")
    trial "$name, $kind just before the exchange" "$dir" "$who" "$with_old" "$launcher" "$kind" MODIFY+0.25
    count_trial
  done
  figure "intruder: $name: just before the exchange: trials / seen in KORVANE.INI, undone / wins" \
    "$tried / $seen / $wins"
done

# ----- a blind loop against the writer at full speed

for configuration in "${configurations[@]}"; do
  read -r place who with_old which <<<"$configuration"
  name="$place directory, writer $who, old file $with_old"
  launcher=$(writer_launcher "$who" full)
  tried=0 wins=0 seen=0 landed=0
  for round in $(seq "$blind_trials"); do
    kind=${kinds[$((round % ${#kinds[@]}))]}
    dir=$(shared_dir "$place" "$who" "$with_old")
    trial "$name, blind loop of $kind #$round" "$dir" "$who" "$with_old" "$launcher" "$kind" 0
    count_trial
    grep -q "in place" "$QUELT_TMP/intruder.log" && landed=$((landed + 1))
  done
  figure "intruder: $name: blind loop: trials / some object landed as KORVANE.XNI / seen in KORVANE.INI, undone / wins" \
    "$tried / $landed / $seen / $wins"
done

figure "intruder: all: trials / seen in KORVANE.INI, undone / wins" "$total_trials / $total_seen / $total_wins"
check_eq "the intruder never won" "$total_wins" 0
