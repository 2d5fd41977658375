#!/usr/bin/env bash
# Checks the Debian package that `make package` left in BUILD_DIR and the
# files the install (`make install PREFIX=...`) puts down: fields, contents, a run of the
# packaged program, its hardening, the copyright file and the changelog, that
# a second build gives the same bytes, lintian, and that both hold the same
# files. Everything goes into temporary directories; nothing is installed on
# this machine.
# Usage: MAKE=make tests/packaging/package_check.sh BUILD_DIR   (from the source root)
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"
# Parts not run here are listed at the end of make test under this name.
QUELT_SKIP_AS=packaging.package_check

build=${1:-build}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quelt-package-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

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
check_eq "Package" "$(field Package)" quelt
check_eq "Version" "$(field Version)" "$version"
check_eq "Architecture" "$(field Architecture)" "$(dpkg --print-architecture)"
check_eq "Section" "$(field Section)" utils
check_eq "Maintainer" "$(field Maintainer)" "QUELT developers <quelt@example.invalid>"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
# The packages of the libraries the program links, each with the least
# version that has the symbols it uses (as dpkg-shlibdeps reads them); the
# C++ runtime is named only when it is linked as a shared library.
wanted="libc6 libncursesw6"
objdump -p "$build/quelt" 2>/dev/null | grep -q 'NEEDED.*libstdc++' && wanted="$wanted libstdc++6"
for library in $wanted; do
  case ", $depends," in
    *", $library (>= "[0-9]*")"*) pass "Depends names $library with its version" ;;
    *", $library "* | *", $library,"*) fail "Depends '$depends' names $library without a version" ;;
    *) fail "Depends '$depends' lacks $library" ;;
  esac
done

# --- contents: the program and its page under /usr, owned by root, nothing else outside /usr
dpkg-deb --contents "$deb" >"$scratch/contents" || fail "dpkg-deb --contents failed"
binary_line=$(awk '$6 == "./usr/bin/quelt"' "$scratch/contents")
if [ -z "$binary_line" ]; then
  fail "no ./usr/bin/quelt in the package"
else
  check_eq "./usr/bin/quelt mode and owner" "$(awk '{print $1, $2}' <<<"$binary_line")" "-rwxr-xr-x root/root"
fi
man_entry=$(awk '$6 ~ /^\.\/usr\/share\/man\/man1\/quelt\.1(\.gz)?$/ {print $6}' "$scratch/contents")
[ -n "$man_entry" ] && pass "manual page at $man_entry" || fail "no quelt.1 under ./usr/share/man/man1/"
awk '$6 == "./usr/share/bash-completion/completions/quelt"' "$scratch/contents" | grep -q . &&
  pass "bash completion at ./usr/share/bash-completion/completions/quelt" || fail "no bash completion for quelt"
awk '$6 == "./usr/share/quelt/ansible/quelt.py"' "$scratch/contents" | grep -q . &&
  pass "Ansible module at ./usr/share/quelt/ansible/quelt.py" || fail "no Ansible module for quelt"
check_eq "Recommends" "$(field Recommends)" bash-completion
stray=$(awk '$6 != "./" && $6 !~ /^\.\/usr\// {print $6}' "$scratch/contents")
[ -z "$stray" ] && pass "every file lies under ./usr/" || fail "files outside ./usr/: $stray"
not_root=$(awk '$2 != "root/root" {print $2, $6}' "$scratch/contents")
[ -z "$not_root" ] && pass "every entry is owned by root/root" || fail "entries not owned by root/root: $not_root"

# --- the packaged program runs from where it was unpacked
dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x failed"
packaged=$scratch/root/usr/bin/quelt
output=$("$packaged" --version)
status=$?
check_eq "packaged quelt --version exit status" "$status" 0
check_eq "packaged quelt --version" "$output" "quelt $version"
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

# --- hardening of the packaged program, read from its ELF headers
elf_header=$(readelf -hW "$packaged" 2>&1)
elf_dynamic=$(readelf -dW "$packaged" 2>&1)
elf_segments=$(readelf -lW "$packaged" 2>&1)
elf_symbols=$(readelf --dyn-syms -W "$packaged" 2>&1)
while IFS='|' read -r what source pattern; do
  if grep -Eq "$pattern" <<<"${!source}"; then
    pass "hardening: $what"
  else
    fail "hardening: not $what (no /$pattern/ in readelf's ${source#elf_})"
  fi
done <<'EOF'
position-independent (ELF type DYN)|elf_header|Type: +DYN
position-independent (PIE flag)|elf_dynamic|FLAGS_1.*PIE
bound at start-up (BIND_NOW)|elf_dynamic|\(FLAGS\).*BIND_NOW|FLAGS_1.* NOW
read-only after relocation (GNU_RELRO)|elf_segments|GNU_RELRO
stack-protected (__stack_chk_fail)|elf_symbols|__stack_chk_fail
fortified (__*_chk calls)|elf_symbols| __[a-z0-9_]+_chk(@| |$)
EOF
# hardening-check (devscripts) where installed; control-flow protection is
# not asked for: the C++ runtime linked in is not built with it, so the
# linker cannot mark the program.
if command -v hardening-check >/dev/null 2>&1; then
  if report=$(hardening-check --nocfprotection "$packaged" 2>&1); then
    pass "hardening-check passes"
  else
    fail "hardening-check:"$'\n'"$report"
  fi
else
  skip "hardening-check: devscripts is not installed; the readelf checks above cover the same flags"
fi

# Both .gz files as Debian wants them: best compression, and no name and no
# time stamp in the header, so that the same text gives the same bytes.
gzip_header_clean() {  # FILE
  local header
  header=$(od -An -tx1 -N10 "$1" | tr -d ' \n')
  [ "${header:0:6}" = 1f8b08 ] && (( (16#${header:6:2} & 0x08) == 0 )) \
    && [ "${header:8:8}" = 00000000 ] && [ "${header:16:2}" = 02 ]
}
doc=$scratch/root/usr/share/doc/quelt
for gz in "$packaged_page" "$doc/changelog.gz"; do
  [ -f "$gz" ] || continue
  gzip_header_clean "$gz" && pass "${gz#"$scratch/root"}: gzip -9n header" \
    || fail "${gz#"$scratch/root"}: the gzip header carries a name or a time stamp, or not -9"
done

# --- the changelog: doc/changelog, its latest entry the package's version
if [ -f "$doc/changelog.gz" ]; then
  gzip -dc "$doc/changelog.gz" >"$scratch/changelog"
  cmp -s "$scratch/changelog" doc/changelog && pass "changelog.gz is doc/changelog" \
    || fail "changelog.gz differs from doc/changelog"
  check_eq "latest changelog entry" "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version 2>&1)" "$version"
else
  fail "no /usr/share/doc/quelt/changelog.gz"
fi

# --- the copyright file: machine-readable, and the licence text of LICENSE
copyright=$doc/copyright
if [ -f "$copyright" ]; then
  check_eq "copyright Format" "$(sed -n '1s/^Format: //p' "$copyright")" \
    "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  check_eq "copyright Files" "$(sed -n 's/^Files: //p' "$copyright")" "*"
  check_eq "copyright Copyright" "$(sed -n 's/^Copyright: //p' "$copyright")" \
    "$(sed -n 's/^Copyright (c) //p' LICENSE)"
  check_eq "copyright License" "$(sed -n 's/^License: //p' "$copyright")" Expat
  # The License paragraph's text, one blank of indent off and " ." as an
  # empty line, against LICENSE after its copyright line.
  packaged_licence=$(awk '/^License: / {on = 1; next}
    on && /^ / {line = substr($0, 2); print (line == "." ? "" : line); next}
    on {exit}' "$copyright")
  licence=$(awk 'seen && (started || $0 != "") {started = 1; print} /^Copyright \(c\) / {seen = 1}' LICENSE)
  if [ -n "$licence" ] && [ "$packaged_licence" = "$licence" ]; then
    pass "the copyright file carries the licence text of LICENSE"
  else
    fail "the licence text in the copyright file differs from LICENSE:"$'\n'"$(diff <(printf '%s\n' "$licence") <(printf '%s\n' "$packaged_licence"))"
  fi
else
  fail "no /usr/share/doc/quelt/copyright"
fi

# --- the install into a private prefix puts down the same files. It is
# `make install`'s own step, without the build before it: this check
# installs what the build tree holds, and builds nothing there.
prefix=$scratch/prefix
if cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  pass "cmake --install --prefix <tmp> succeeded"
else
  fail "cmake --install --prefix <tmp> failed:"$'\n'"$(tail -n 20 "$scratch/install.log")"
fi
if [ -x "$prefix/bin/quelt" ]; then
  check_eq "installed quelt --version" "$("$prefix/bin/quelt" --version)" "quelt $version"
else
  fail "the install put no executable bin/quelt"
fi
installed_pages=("$prefix"/share/man/man1/quelt.1*)
[ ${#installed_pages[@]} -eq 1 ] && pass "installed ${installed_pages[0]#"$prefix"/}" \
  || fail "the install put ${#installed_pages[@]} quelt.1* pages in share/man/man1"
installed_files=$(cd "$prefix" 2>/dev/null && find . -type f | sort)
packaged_files=$(cd "$scratch/root/usr" && find . -type f | sort)
check_eq "installed files equal the packaged ones" "$(tr '\n' ' ' <<<"$installed_files")" "$(tr '\n' ' ' <<<"$packaged_files")"

# --- reproducible: a second build from this tree, in another directory,
# under another umask and time zone, gives the same bytes. It is configured
# as the first was, so that only the things that must not matter differ.
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
second=$scratch/second-build
configure=(-DCMAKE_BUILD_TYPE="$(cache CMAKE_BUILD_TYPE)" -DCMAKE_CXX_COMPILER="$(cache CMAKE_CXX_COMPILER)"
  -DCMAKE_CXX_FLAGS="$(cache CMAKE_CXX_FLAGS)" -DQUELT_SANITIZE="$(cache QUELT_SANITIZE)"
  -DQUELT_WERROR="$(cache QUELT_WERROR)")
if (umask 0002 && export TZ=Pacific/Kiritimati &&
    cmake -S . -B "$second" "${configure[@]}" &&
    "${MAKE:-make}" --no-print-directory package BUILD="$second") >"$scratch/second.log" 2>&1; then
  second_debs=("$second"/quelt_*.deb)
  if [ ${#second_debs[@]} -eq 1 ] && cmp -s "$deb" "${second_debs[0]}"; then
    pass "a second build gives the same package: $(sha256sum <"$deb" | cut -d' ' -f1)"
  elif [ ${#second_debs[@]} -eq 1 ]; then
    fail "a second build gives a different package:"$'\n'"$(sha256sum "$deb" "${second_debs[0]}")"$'\n'"$(
      diff <(ar tv "$deb"; dpkg-deb -c "$deb") <(ar tv "${second_debs[0]}"; dpkg-deb -c "${second_debs[0]}"))"
  else
    fail "the second build left ${#second_debs[@]} packages"
  fi
else
  fail "the second build failed:"$'\n'"$(tail -n 20 "$scratch/second.log")"
fi

# --- lintian, pedantic: no error and no warning; every tag it shows is
# printed, the informational ones included.
if command -v lintian >/dev/null 2>&1; then
  lintian_output=$(lintian --pedantic --display-info --display-experimental --show-overrides --color never "$deb" 2>"$scratch/lintian.err")
  status=$?
  [ -n "$lintian_output" ] && printf 'package-check: lintian: %s\n' "${lintian_output//$'\n'/$'\n'package-check: lintian: }"
  if grep -qE '^[EW]: ' <<<"$lintian_output"; then
    fail "lintian reports errors or warnings"
  elif [ "$status" -ne 0 ]; then
    fail "lintian exited $status:"$'\n'"$(cat "$scratch/lintian.err")"
  else
    pass "lintian --pedantic: no error, no warning"
  fi
else
  skip "lintian: not installed (make test installs it)"
fi

[ "$QUELT_FAILURES" -eq 0 ] || { echo "package-check: $QUELT_FAILURES check(s) failed" >&2; exit 1; }
echo "package-check: all checks passed"
