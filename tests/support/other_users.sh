# Other users of the machine, for the fault scripts that need real processes
# of someone else (source after tmux_lib.sh, as root):
#   as UID COMMAND...          runs COMMAND as UID, with no groups
#   as_started UID COMMAND...  the same in the background, started here and
#                              not in a subshell, so that $! is the helper
#                              itself and kill ends it
#   dir_of OWNER MODE          a new scratch directory of OWNER with MODE
#   $QUELT_TMP/grab.pl PATH MARK  an intruder, run as another user: opens
#                              and flocks PATH as soon as it can (for a
#                              minute at most), then marks MARK and holds it
as() { local uid=$1; shift; setpriv --reuid="$uid" --regid="$uid" --clear-groups -- "$@"; }
as_started() { local uid=$1; shift; setpriv --reuid="$uid" --regid="$uid" --clear-groups -- "$@" & }
dir_of() {
  local dir
  dir=$(quelt_new_dir)
  chown "$1" "$dir"
  chmod "$2" "$dir"
  echo "$dir"
}

# The other users must be able to run the program wherever the tree was
# built (a clone inside a 0700 directory, say): they run a copy of it in the
# scratch folder, which they may search.
chmod 711 "$QUELT_TMP"
cp "$QUELT" "$QUELT_TMP/quelt"
chmod 755 "$QUELT_TMP/quelt"
QUELT=$QUELT_TMP/quelt

cat >"$QUELT_TMP/grab.pl" <<'GRAB'
use Fcntl qw(:flock);
my ($path, $flag) = @ARGV;
my $until = time + 60;
while (time < $until) {
  if (open(my $f, "<", $path)) {
    if (flock($f, LOCK_EX | LOCK_NB)) { open(my $m, ">", $flag); close $m; sleep 30; exit 0; }
    close $f;
  }
}
GRAB
