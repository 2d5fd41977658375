#!/usr/bin/env bash
# Installs the Debian packages a target needs, when missing. As root it runs
# apt-get itself, waiting while another apt or dpkg holds the package lock;
# otherwise it prints the command to run.
set -euo pipefail

# Usage: install-deps.sh [package] [test] [fuzz] [bench] [screenshots]
# This is the one list of what each target needs.
# Without a group: what building and running the program needs (make run).
packages=(cmake g++ make libncurses-dev)
# make package: dpkg-shlibdeps (dpkg-dev) finds the versioned library
# dependencies in the programs that file(1) picks out; dpkg-parsechangelog
# (dpkg-dev) dates a package built outside git.
package_tools=(dpkg-dev file)
for group in "$@"; do
  case "$group" in
    package) packages+=("${package_tools[@]}") ;;
    # make test: gtest for the unit tests; tmux, the extra terminfo entries,
    # strace and util-linux (unshare, setpriv) for the terminal and fault
    # suites; groff and man for the manual page check; the package's tools
    # and lintian for its check; openssl for the seeded random start-up
    # files; procps, inotify-tools, acl and attr for the fault suite's other
    # processes, intruders and kept metadata; time for the peak memory of a
    # whole --check; jq, a JSON parser of its own, reads --check --format=json;
    # ansible-core runs the README's playbooks and the
    # quelt module; patch applies --diff's output; locales for the 8-bit
    # locales localedef makes, python3 for a writer through a shared mapping;
    # fusefat and dosfstools (mkfs.fat) for a start-up file on FAT.
    # The emulators suite: real terminal emulators (xterm, sakura on VTE,
    # kitty, PuTTY's own terminal pterm, GNU screen and tmux inside it inside
    # xterm) on a virtual X server (xvfb), driven by xdotool and looked at
    # with x11-utils, their windows' pixels read from xwd's dumps (x11-apps);
    # kitty needs OpenGL 3.3, which Mesa's software renderer (libgl1-mesa-dri)
    # gives it there.
    test) packages+=(libgtest-dev tmux ncurses-term groff-base man-db "${package_tools[@]}" lintian strace util-linux
                     openssl procps inotify-tools acl attr time jq ansible-core patch locales python3 fusefat dosfstools
                     xvfb xterm sakura kitty pterm screen xdotool x11-utils x11-apps libgl1-mesa-dri fonts-dejavu-core) ;;
    fuzz) packages+=(clang libclang-rt-dev) ;;
    # make bench: the peer programs measured beside the minimal curses one.
    bench) packages+=(dialog nano) ;;
    # scripts/screenshots.sh: the program driven in tmux, its screen turned
    # into SVG (by perl, always there) and rendered to PNG by rsvg-convert
    # (librsvg2-bin) in DejaVu Sans Mono, which has the box-drawing
    # characters in the cell width.
    screenshots) packages+=(tmux ncurses-term librsvg2-bin fonts-dejavu-core) ;;
    *) echo "install-deps.sh: no group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  # On a fresh system the package lists are empty: install alone finds nothing.
  echo "Missing packages. Run as root:  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive

# apt-get that waits for the locks: dpkg's lock through DPkg::Lock::Timeout;
# the package lists' lock, which apt-get update does not wait for, by trying
# again every two seconds, for as long.
lock_timeout=300
apt_get() {
  local errors waited=0
  errors=$(mktemp)
  until apt-get -o DPkg::Lock::Timeout=$lock_timeout "$@" 2>"$errors"; do
    if ! grep -q 'Could not get lock' "$errors" || [ $waited -ge $lock_timeout ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    [ $waited -eq 0 ] && echo "install-deps.sh: another apt holds the lock; waiting up to $lock_timeout s" >&2
    sleep 2
    waited=$((waited + 2))
  done
  cat "$errors" >&2
  rm -f "$errors"
}

apt_get update -qq || echo "install-deps.sh: apt-get update failed; installing from the lists there are" >&2
apt_get install -y --no-install-recommends "${missing[@]}"
