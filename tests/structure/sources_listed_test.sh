#!/usr/bin/env bash
# The build lists its sources by name, so a new file that is not named in a
# CMakeLists.txt would be left out of the build without a word. A file is
# listed when the CMakeLists.txt of its folder or of a folder above it names
# it from there (tests/CMakeLists.txt names driver/startup_test.cpp); a fuzz
# target is listed by its corpus in fuzz/CMakeLists.txt's foreach. Prints
# each source file the build rules do not name and fails when there is one.
set -u
cd "$(dirname "$0")/../.."

# listed FILE: some CMakeLists.txt at or above FILE's folder names it.
listed() {
  local dir=$1 rest
  while [ "$dir" != . ]; do
    dir=$(dirname "$dir")
    rest=${1#"$dir"/}
    [ "$dir" = . ] && rest=$1
    [ -f "$dir/CMakeLists.txt" ] || continue
    grep -qE "(^|[[:space:](])${rest//./\\.}([[:space:])]|$)" "$dir/CMakeLists.txt" && return 0
  done
  return 1
}

bad=0
while read -r file; do
  case $file in
    fuzz/*_fuzz.cpp)
      corpus=$(basename "$file" _fuzz.cpp)
      grep -qE "^foreach\(corpus .*\b$corpus\b" fuzz/CMakeLists.txt && continue ;;
    *) listed "$file" && continue ;;
  esac
  echo "not in the build rules: $file"
  bad=1
done < <(find driver screens startup_file shared console platform tests fuzz bench -name '*.cpp' | sort)
[ "$bad" -eq 0 ] && echo "sources: every source file is in the build rules"
exit "$bad"
