#!/usr/bin/env bash
# Checks the manual page against the program: groff has nothing to warn
# about, man renders it, the synopsis is the usage line of --help and of a
# usage error, and the page names the program's version.
# Usage: tests/packaging/doc_check.sh BUILD_DIR   (run from the source root)
set -uo pipefail
source "$(dirname "$0")/../support/checks.sh"
# Parts not run here are listed at the end of make test under this name.
QUELT_SKIP_AS=packaging.doc_check

build=${1:-build}
page=doc/quelt.1
quelt=$build/quelt

[ -x "$quelt" ] || { echo "doc-check: $quelt is not built" >&2; exit 1; }

# groff -ww: every warning class; -z: no output, only the diagnostics.
if warnings=$(groff -man -ww -z "$page" 2>&1) && [ -z "$warnings" ]; then
  pass "groff -man -ww -z reports nothing"
else
  fail "groff warns about $page:"$'\n'"$warnings"
fi

# The synopsis as a reader sees it: plain ASCII, no overstriking.
rendered=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
synopsis=$(printf '%s\n' "$rendered" | sed -n '/^SYNOPSIS$/{n;s/^ *//;s/ *$//;p;q}')
[ -n "$synopsis" ] || fail "no SYNOPSIS line in the rendered page"

help=$("$quelt" --help)
status=$?
[ "$status" -eq 0 ] || fail "quelt --help exited $status"
help_first=${help%%$'\n'*}
if [ "$help_first" = "Usage: $synopsis" ]; then
  pass "--help starts with the synopsis: $synopsis"
else
  fail "--help starts with '$help_first', the page's synopsis is '$synopsis'"
fi
case "$help" in
  *"quelt(1)"*) pass "--help points to quelt(1)" ;;
  *) fail "--help does not point to quelt(1)" ;;
esac

# A usage error prints the same usage line on standard error and exits 2.
usage_error=$("$quelt" --no-such-option 2>&1 >/dev/null)
status=$?
[ "$status" -eq 2 ] || fail "an unknown option exited $status, not 2"
if printf '%s\n' "$usage_error" | grep -qxF "Try 'quelt --help' for more information."; then
  pass "a usage error points to --help"
else
  fail "a usage error does not point to --help:"$'\n'"$usage_error"
fi

# The footer of the page names the version: .TH QUELT 1 "date" "QUELT x.y.z".
version=$("$quelt" --version)
page_version=$(sed -n 's/^\.TH QUELT 1 "[^"]*" "QUELT \([^"]*\)".*/\1/p' "$page")
if [ "quelt $page_version" = "$version" ]; then
  pass "the page is for $version"
else
  fail "the page names version '$page_version', the program says '$version'"
fi

if command -v man >/dev/null 2>&1; then
  man_output=$(MANWIDTH=80 man -l "$page" 2>"${TMPDIR:-/tmp}/quelt-doc-check.$$")
  man_errors=$(grep -v "can't set the locale" "${TMPDIR:-/tmp}/quelt-doc-check.$$")
  rm -f "${TMPDIR:-/tmp}/quelt-doc-check.$$"
  if [ -n "$man_errors" ]; then
    fail "man -l reports:"$'\n'"$man_errors"
  elif ! printf '%s\n' "$man_output" | grep -q '^SYNOPSIS'; then
    fail "man -l renders no SYNOPSIS"
  else
    pass "man -l renders the page ($(printf '%s\n' "$man_output" | wc -l) lines)"
  fi
else
  skip "man -l: man is not installed (make test installs it)"
fi

[ "$QUELT_FAILURES" -eq 0 ] || { echo "doc-check: $QUELT_FAILURES check(s) failed" >&2; exit 1; }
echo "doc-check: all checks passed"
