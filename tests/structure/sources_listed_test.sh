#!/usr/bin/env bash
# The build lists its sources by name, so a new file that is not named in
# CMakeLists.txt would be left out of the build without a word. Prints each
# source file the build rules do not name and fails when there is one.
set -u
cd "$(dirname "$0")/../.."

bad=0
while read -r file; do
  case $file in
    bench/*) grep -qw "${file#bench/}" bench/CMakeLists.txt && continue ;;
    fuzz/*_fuzz.cpp)
      corpus=$(basename "$file" _fuzz.cpp)
      grep -qE "^foreach\(corpus .*\b$corpus\b" CMakeLists.txt && continue ;;
    *) grep -qE "(^|[[:space:](])${file//./\\.}([[:space:])]|$)" CMakeLists.txt && continue ;;
  esac
  echo "not in the build rules: $file"
  bad=1
done < <(find driver screens startup_file shared console platform tests fuzz bench -name '*.cpp' | sort)
[ "$bad" -eq 0 ] && echo "sources: every source file is in the build rules"
exit "$bad"
