#!/usr/bin/env bash
# Checks the Debian package that `make package` left in BUILD_DIR and the
# files `make install PREFIX=...` puts down: fields, contents, a run of the
# packaged program, and that both hold the same files. Everything goes into
# temporary directories; nothing is installed on this machine.
# Usage: MAKE=make tests/packaging/package_check.sh BUILD_DIR   (from the source root)
set -uo pipefail

build=${1:-build}
failures=0
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quelt-package-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "package-check: FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "package-check: ok: $*"; }
expect_eq() {  # DESCRIPTION ACTUAL EXPECTED
  if [ "$2" = "$3" ]; then pass "$1: $2"; else fail "$1: '$2', expected '$3'"; fi
}

version=$(sed -n 's/^project(quelt VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package-check: no version in CMakeLists.txt" >&2; exit 1; }

shopt -s nullglob
debs=("$build"/quelt_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "package-check: expected one quelt_*.deb in $build, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}
echo "package-check: $deb"

# --- control fields
dpkg-deb --info "$deb" >"$scratch/info" || fail "dpkg-deb --info failed"
field() { dpkg-deb --field "$deb" "$1"; }
expect_eq "Package" "$(field Package)" quelt
expect_eq "Version" "$(field Version)" "$version"
expect_eq "Architecture" "$(field Architecture)" "$(dpkg --print-architecture)"
expect_eq "Section" "$(field Section)" utils
expect_eq "Maintainer" "$(field Maintainer)" "QUELT developers <quelt@example.invalid>"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
# The packages of the libraries the program links; the C++ runtime is named
# only when it is linked as a shared library.
wanted="libc6 libncursesw6"
objdump -p "$build/quelt" 2>/dev/null | grep -q 'NEEDED.*libstdc++' && wanted="$wanted libstdc++6"
for library in $wanted; do
  case ", $depends" in
    *", $library "* | *", $library,"* | *", $library") pass "Depends names $library" ;;
    *) fail "Depends '$depends' lacks $library" ;;
  esac
done

# --- contents: the program and its page under /usr, owned by root, nothing else outside /usr
dpkg-deb --contents "$deb" >"$scratch/contents" || fail "dpkg-deb --contents failed"
binary_line=$(awk '$6 == "./usr/bin/quelt"' "$scratch/contents")
if [ -z "$binary_line" ]; then
  fail "no ./usr/bin/quelt in the package"
else
  expect_eq "./usr/bin/quelt mode and owner" "$(awk '{print $1, $2}' <<<"$binary_line")" "-rwxr-xr-x root/root"
fi
man_entry=$(awk '$6 ~ /^\.\/usr\/share\/man\/man1\/quelt\.1(\.gz)?$/ {print $6}' "$scratch/contents")
[ -n "$man_entry" ] && pass "manual page at $man_entry" || fail "no quelt.1 under ./usr/share/man/man1/"
stray=$(awk '$6 != "./" && $6 !~ /^\.\/usr\// {print $6}' "$scratch/contents")
[ -z "$stray" ] && pass "every file lies under ./usr/" || fail "files outside ./usr/: $stray"

# --- the packaged program runs from where it was unpacked
dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x failed"
packaged=$scratch/root/usr/bin/quelt
output=$("$packaged" --version)
status=$?
expect_eq "packaged quelt --version exit status" "$status" 0
expect_eq "packaged quelt --version" "$output" "quelt $version"
if readelf -S "$packaged" 2>/dev/null | grep -q '\.debug_info'; then
  fail "the packaged program is not stripped"
else
  pass "the packaged program is stripped"
fi
packaged_page=$scratch/root${man_entry#.}
if [ -f "$packaged_page" ]; then
  if cmp -s <(gzip -dcf "$packaged_page") doc/quelt.1; then
    pass "the packaged page is doc/quelt.1"
  else
    fail "the packaged page differs from doc/quelt.1"
  fi
fi

# --- make install into a private prefix puts down the same files
prefix=$scratch/prefix
if "${MAKE:-make}" --no-print-directory install BUILD="$build" PREFIX="$prefix" >"$scratch/install.log" 2>&1; then
  pass "make install PREFIX=<tmp> succeeded"
else
  fail "make install PREFIX=<tmp> failed:"$'\n'"$(tail -n 20 "$scratch/install.log")"
fi
if [ -x "$prefix/bin/quelt" ]; then
  expect_eq "installed quelt --version" "$("$prefix/bin/quelt" --version)" "quelt $version"
else
  fail "make install put no executable bin/quelt"
fi
installed_pages=("$prefix"/share/man/man1/quelt.1*)
[ ${#installed_pages[@]} -eq 1 ] && pass "installed ${installed_pages[0]#"$prefix"/}" \
  || fail "make install put ${#installed_pages[@]} quelt.1* pages in share/man/man1"
installed_files=$(cd "$prefix" 2>/dev/null && find . -type f | sort)
packaged_files=$(cd "$scratch/root/usr" && find . -type f | sort)
expect_eq "installed files equal the packaged ones" "$(tr '\n' ' ' <<<"$installed_files")" "$(tr '\n' ' ' <<<"$packaged_files")"

[ "$failures" -eq 0 ] || { echo "package-check: $failures check(s) failed" >&2; exit 1; }
echo "package-check: all checks passed"
