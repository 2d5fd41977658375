# A start-up file on FAT, the DOS file system, which has no owners, no
# modes, no hard links, no unnamed files (O_TMPFILE) and, through FUSE, no
# exchanging or no-replace renames. First each missing feature alone, made
# missing by strace on the scratch folder's own file system (fchown and
# fchmod ENOSYS or EOPNOTSUPP, the O_TMPFILE open EOPNOTSUPP, renameat2
# EINVAL with linkat EPERM), then all of them at once: --set creates the
# file and revises it, and nothing else is left in the directory; a failure
# (a write that fails, a lock file made by its name whose lock fails) leaves
# nothing behind at all. Then a real FAT image
# (mkfs.fat) mounted through fusefat: --set, --get, --check and F10 create
# and revise the file, and a full disk leaves neither KORVANE.XNI nor
# KORVANE.LCK behind. Where /dev/fuse cannot be used the FAT part is skipped
# with the reason.
source "$(dirname "$0")/../support/tmux_lib.sh"

needs fat strace

old_file=$QUELT_TMP/old.ini
printf 'KORVANE Start-up file created/revised 01-01-2020\r\n&A 5,5,45\r\n\032' >"$old_file"

names_in() { ls -A "$1" | tr '\n' ' ' | sed 's/ $//'; }
holds() { tr -d '\r' <"$1/KORVANE.INI" 2>/dev/null | grep -qx "$2"; }

# set_with DIR VALUE [STRACE OPTION...]: --set A=VALUE in DIR, under strace
# with the options when given; status in SET_STATUS, stderr in SET_ERR.
set_with() {
  local dir=$1 value=$2
  shift 2
  local -a run=("$QUELT")
  [ $# -gt 0 ] && run=(strace -f -qq -o "$QUELT_TMP/strace.log" "$@" -- "$QUELT")
  "${run[@]}" -C "$dir" --display=multi --set "A=$value" </dev/null >"$QUELT_TMP/set.out" 2>"$QUELT_TMP/set.err"
  SET_STATUS=$?
  SET_ERR=$(grep -v '^strace: ' "$QUELT_TMP/set.err" | tr '\n' ' ')
}

# The openat that makes the unnamed lock file, counted as strace's when=N
# counts it: found by a run that fails nothing, in a directory without a
# start-up file (new) or with one (old).
tmpfile_open() {
  local dir
  dir=$(quelt_new_dir)
  [ "$1" = old ] && cp "$old_file" "$dir/KORVANE.INI"
  strace -f -qq -o "$QUELT_TMP/count.log" -e trace=openat -- "$QUELT" -C "$dir" --display=multi --set A=15/1 \
    </dev/null >/dev/null 2>&1
  grep -E '^[0-9]+ +openat\(' "$QUELT_TMP/count.log" | grep -n 'O_TMPFILE' | head -n 1 | cut -d: -f1
}

# create_and_revise LABEL STRACE OPTION...: the first file made, then revised,
# with the features missing; only KORVANE.INI is left. @WHEN@ in an option
# stands for tmpfile_open's count in each.
create_and_revise() {
  local label=$1 dir
  shift
  local -a create=("${@//@WHEN@/$when_new}") revise=("${@//@WHEN@/$when_old}")
  dir=$(quelt_new_dir)
  trial_begin "$label"
  set_with "$dir" 15/1 "${create[@]}"
  check_eq "$label: --set creates the file ($SET_ERR)" "$SET_STATUS" 0
  check "$label: the new file holds the value" holds "$dir" '&A 7,7,31'
  check_eq "$label: only KORVANE.INI after the creation" "$(names_in "$dir")" KORVANE.INI
  trial_end
  cp "$old_file" "$dir/KORVANE.INI"
  trial_begin "$label"
  set_with "$dir" 14/1 "${revise[@]}"
  check_eq "$label: --set revises the file ($SET_ERR)" "$SET_STATUS" 0
  check "$label: the revised file holds the value" holds "$dir" '&A 5,5,30'
  check_eq "$label: only KORVANE.INI after the revision" "$(names_in "$dir")" KORVANE.INI
  trial_end
  tally "$label" "FAT by strace, creating and revising: $label"
}

# ----- each missing feature alone, and all at once, by strace

when_new=$(tmpfile_open new)
when_old=$(tmpfile_open old)
create_and_revise "owners (fchown ENOSYS)" -e inject=fchown:error=ENOSYS
create_and_revise "owners (fchown EOPNOTSUPP)" -e inject=fchown:error=EOPNOTSUPP
create_and_revise "modes (fchmod ENOSYS)" -e inject=fchmod:error=ENOSYS
if [ -n "$when_new" ] && [ -n "$when_old" ]; then
  create_and_revise "unnamed files (O_TMPFILE EOPNOTSUPP)" -e trace=openat -e "inject=openat:error=EOPNOTSUPP:when=@WHEN@"
else
  skip "unnamed files: this file system makes no O_TMPFILE lock file to refuse"
fi
create_and_revise "hard links and flagged renames (linkat EPERM, renameat2 EINVAL)" \
  -e inject=linkat:error=EPERM -e inject=renameat2:error=EINVAL
create_and_revise "all of them" -e inject=fchown:error=ENOSYS -e inject=fchmod:error=ENOSYS \
  -e inject=linkat:error=EPERM -e inject=renameat2:error=EINVAL -e inject=fsetxattr,fremovexattr:error=EOPNOTSUPP

# A failure on such a disk leaves nothing: the write of the new file fails.
dir=$(quelt_new_dir)
# The new file's is the program's first write.
trial_begin failing
set_with "$dir" 15/1 -e inject=fchown:error=ENOSYS -e inject=fchmod:error=ENOSYS -e inject=linkat:error=EPERM \
  -e inject=renameat2:error=EINVAL -e inject=write:error=EIO:when=1
check_eq "all missing, the write fails: status ($SET_ERR)" "$SET_STATUS" 1
check_contains "all missing, the write fails: the message" "$SET_ERR" "KORVANE.XNI: Input/output error"
check_eq "all missing, the write fails: nothing left" "$(names_in "$dir")" ""
trial_end
tally failing "FAT by strace, all missing: a failing write leaves nothing"

# The lock file made by its name (no unnamed files) and its lock refused:
# the name it was given goes again.
if [ -n "$when_new" ]; then
  dir=$(quelt_new_dir)
  trial_begin named-lock
  set_with "$dir" 15/1 -e trace=openat,flock -e "inject=openat:error=EOPNOTSUPP:when=$when_new" \
    -e inject=flock:error=EIO:when=1
  check_eq "the named lock refused: status ($SET_ERR)" "$SET_STATUS" 1
  check_contains "the named lock refused: the message" "$SET_ERR" "KORVANE.LCK: Input/output error"
  check_eq "the named lock refused: nothing left" "$(names_in "$dir")" ""
  trial_end
  tally named-lock "FAT by strace, no unnamed files: a lock file named and then refused is removed"
fi

# ----- a real FAT image through fusefat

fat_reason=""
if ! command -v fusefat >/dev/null 2>&1 || ! command -v mkfs.fat >/dev/null 2>&1; then
  fat_reason="fusefat or mkfs.fat is not installed (make test installs fusefat and dosfstools)"
elif [ ! -c /dev/fuse ] || ! [ -r /dev/fuse ] || ! [ -w /dev/fuse ]; then
  fat_reason="/dev/fuse cannot be used here"
fi

MOUNTED=()
unmount_all() {
  local point
  for point in "${MOUNTED[@]}"; do fusermount -u "$point" 2>/dev/null || umount -l "$point" 2>/dev/null; done
  MOUNTED=()
}
trap 'status=$?; unmount_all; (exit $status); quelt_cleanup' EXIT

# mount_fat KB: a fresh FAT image of KB kilobytes mounted read-write; prints
# the mount point, or fails. The caller adds it to MOUNTED.
mount_fat() {
  local image point
  image=$(mktemp "$QUELT_TMP/fat.XXXXXX")
  point=$(quelt_new_dir)
  rm -f "$image"
  mkfs.fat -C "$image" "$1" >/dev/null 2>&1 || return 1
  # fusefat tells what it does on its standard output: kept out of the way.
  fusefat -o rw+ "$image" "$point" </dev/null >"$image.log" 2>&1 || return 1
  wait_until "the FAT image mounted" 5 mountpoint -q "$point" || return 1
  echo "$point"
}

if [ -z "$fat_reason" ]; then
  if fat=$(mount_fat 2048); then MOUNTED+=("$fat"); else fat_reason="fusefat could not mount a FAT image here"; fi
fi
if [ -n "$fat_reason" ]; then
  skip "FAT through FUSE: $fat_reason"
  exit 0
fi
check "fusefat: a FAT file system" grep -q " $fat fuse.fusefat " /proc/mounts

# --set, --get and --check.
dir=$fat
trial_begin fat-set
set_with "$dir" 15/1
check_eq "FAT: --set creates ($SET_ERR)" "$SET_STATUS" 0
check "FAT: the new file holds the value" holds "$dir" '&A 7,7,31'
check_eq "FAT: only KORVANE.INI after the creation" "$(names_in "$dir")" KORVANE.INI
trial_end
trial_begin fat-set
set_with "$dir" 14/2
check_eq "FAT: --set revises ($SET_ERR)" "$SET_STATUS" 0
check "FAT: the revised file holds the value" holds "$dir" '&A 7,7,46'
check_eq "FAT: only KORVANE.INI after the revision" "$(names_in "$dir")" KORVANE.INI
trial_end
tally fat-set "FAT through fusefat: --set creates and revises, leaving only KORVANE.INI"
trial_begin fat-read
check_eq "FAT: --get reads it" "$("$QUELT" -C "$dir" --display=multi --get A 2>&1 </dev/null)" 14/2
trial_end
trial_begin fat-read
check "FAT: --check reads it" "$QUELT" --check "$dir/KORVANE.INI" </dev/null >/dev/null 2>&1
trial_end
tally fat-read "FAT through fusefat: --get and --check read the file"

# F10: the first file, then the revision of an old one.
fresh=$(mount_fat 2048) && MOUNTED+=("$fresh")
trial_begin fat-f10
quelt_start -d "$fresh"
to_menu y && edit_and_write
check_eq "FAT: F10 creates ($(quelt_stderr | tr '\n' ' '))" "$(wait_exit)" 0
check "FAT: the file F10 made holds the change" grep -q '&C 15,15,' "$fresh/KORVANE.INI"
check_eq "FAT: only KORVANE.INI after F10's creation" "$(names_in "$fresh")" KORVANE.INI
trial_end
cp "$old_file" "$fresh/KORVANE.INI"
trial_begin fat-f10
quelt_start -d "$fresh"
to_menu y && edit_and_write
check_eq "FAT: F10 revises ($(quelt_stderr | tr '\n' ' '))" "$(wait_exit)" 0
check "FAT: the revised file keeps the old line and holds the change" \
  grep -q "&A 5,5,45.*&C 15,15," <(tr -d '\r\n' <"$fresh/KORVANE.INI")
check_eq "FAT: only KORVANE.INI after F10's revision" "$(names_in "$fresh")" KORVANE.INI
trial_end
tally fat-f10 "FAT through fusefat: F10 creates and revises, leaving only KORVANE.INI"

# A full disk: the write fails, and nothing is left behind.
full=$(mount_fat 64) && MOUNTED+=("$full")
dd if=/dev/zero of="$full/filler" bs=1k >/dev/null 2>&1
trial_begin fat-full
set_with "$full" 15/1
check_eq "FAT full: --set stops ($SET_ERR)" "$SET_STATUS" 1
check_eq "FAT full: nothing left but the filler" "$(names_in "$full")" filler
trial_end
tally fat-full "FAT through fusefat: a full disk leaves nothing behind"
