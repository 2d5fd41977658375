#!/usr/bin/env bash
# Makes the Debian package from a copy of the source tree without .git (as
# from a release tarball) and checks what it takes from the tree itself: the
# version, the changelog, and the date of every member, which outside a git
# checkout is the date of the changelog's latest entry.
# Usage: tests/packaging/source_tree_check.sh PROGRAM   (from the source root)
# The copy is the working tree as it stands, less .git and every build tree
# in it (a directory holding a CMakeCache.txt). The copy is configured, but
# its program is not compiled again: PROGRAM, the one the build tree made
# from the same sources, is put where the copy's build would leave it, and
# only the compressed pages are made there. So the check builds nothing
# that the other tests' run could wait on; what is compiled comes from the
# tree alone either way (no rule of the build reads .git).
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"

program=${1:?usage: tests/packaging/source_tree_check.sh PROGRAM}
[ -x "$program" ] || { echo "source-tree-check: no program at $program" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quelt-source-tree.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

source=$scratch/quelt
mkdir "$source"
tar -C . --exclude=./.git --exclude-tag-all=CMakeCache.txt -cf - . | tar -C "$source" -xf - \
  || { echo "source-tree-check: cannot copy the source tree" >&2; exit 1; }
[ ! -e "$source/.git" ] || { echo "source-tree-check: the copy still has .git" >&2; exit 1; }
[ -f "$source/CMakeLists.txt" ] || { echo "source-tree-check: nothing copied (a build in the source tree itself?)" >&2; exit 1; }

# git must not find a checkout above the copy either, and the date must come
# from the tree, not from the caller.
export GIT_CEILING_DIRECTORIES=$scratch
unset SOURCE_DATE_EPOCH

build=$scratch/build
if (cmake -S "$source" -B "$build" -DBUILD_TESTING=OFF &&
    cmake --build "$build" --target quelt_quelt.1_gz quelt_changelog_gz &&
    cp "$program" "$build/quelt" &&
    cd "$build" && umask 022 && cpack -G DEB) >"$scratch/build.log" 2>&1; then
  pass "configure and cpack in a tree without .git"
else
  fail "no package from a tree without .git:"$'\n'"$(tail -n 20 "$scratch/build.log")"
fi
if grep -q 'CMake Warning' "$scratch/build.log"; then
  fail "CMake warned:"$'\n'"$(grep -A4 'CMake Warning' "$scratch/build.log")"
fi

shopt -s nullglob
debs=("$build"/quelt_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "source-tree-check: expected one quelt_*.deb, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}

version=$(sed -n 's/^project(quelt VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
check_eq "Version" "$(dpkg-deb --field "$deb" Version)" "$version"
check_eq "latest changelog entry" "$(dpkg-parsechangelog -l doc/changelog -S Version)" "$version"

dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x failed"
changelog=$scratch/root/usr/share/doc/quelt/changelog.gz
if [ -f "$changelog" ]; then
  cmp -s <(gzip -dc "$changelog") doc/changelog && pass "changelog.gz is doc/changelog" \
    || fail "changelog.gz differs from doc/changelog"
else
  fail "no /usr/share/doc/quelt/changelog.gz"
fi

# Every member of both tar files and of the ar archive carries the date of
# the changelog's latest entry (as tar -tv and ar -tv print it, in UTC).
epoch=$(dpkg-parsechangelog -l doc/changelog -S Timestamp)
stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
export TZ=UTC
members=$( (dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time; dpkg-deb --ctrl-tarfile "$deb" | tar -tv --full-time) \
  | awk '{print $4, substr($5, 1, 5), $6}')
[ -n "$members" ] || fail "no members listed"
wrong=$(awk -v stamp="$stamp" '$1 " " $2 != stamp' <<<"$members")
[ -z "$wrong" ] && pass "every file and control member is dated $stamp (the changelog's latest entry)" \
  || fail "members not dated $stamp:"$'\n'"$wrong"
ar_dates=$(ar tv "$deb" 2>/dev/null | awk '{print $4, $5, $7, $6}' | sort -u)
expected_ar=$(date -d "@$epoch" '+%b %e %Y %H:%M' | awk '{print $1, $2, $3, $4}')
ar_wrong=$(awk -v stamp="$expected_ar" '$0 != stamp' <<<"$ar_dates")
[ -n "$ar_dates" ] && [ -z "$ar_wrong" ] && pass "the ar members are dated $expected_ar" \
  || fail "ar members dated '$ar_dates', expected '$expected_ar'"

[ "$QUELT_FAILURES" -eq 0 ] || { echo "source-tree-check: $QUELT_FAILURES check(s) failed" >&2; exit 1; }
echo "source-tree-check: all checks passed"
