#!/usr/bin/env bash
# Each source folder includes only itself and the folders below it:
# driver -> screens, startup_file -> console -> platform, and shared, which
# the driver, the screens and the start-up file use and which uses nothing.
# The screens and the start-up file sit side by side and do not use each
# other. platform/terminal is the terminal back end, used by the driver's
# main alone, and the only folder that includes curses. Every include names its header from the source root, so that
# the folder it comes from can be read off. Prints every include that runs
# another way and fails when there is one.
# Usage: tests/structure/layering_test.sh [ROOT]   check the tree at ROOT
#        tests/structure/layering_test.sh --self-test
# The self-test plants, in a scratch copy of the tree, one include from each
# folder into each other folder, and wants the check's verdict on each to be
# the one written out in its own grid (wanted_grid), not the one the table
# gives: a wrong table fails it.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)

# The folders each folder may use besides itself.
folders=(driver screens startup_file shared console platform platform/terminal)
declare -A may_use=(
  [driver]="screens startup_file shared console platform"
  [screens]="shared console platform"
  [startup_file]="shared console platform"
  [shared]=""
  [console]="platform"
  [platform]=""
  [platform/terminal]="platform"
)
# Files that may use one folder more than their own folder may.
declare -A file_may_use=(
  [driver/main.cpp]="platform/terminal"
)

# folder_of PATH: sets folder to the folder of the table that PATH (from the
# root) lies in, or to "" when it lies in none.
folder_of() {
  folder=""
  case $1 in
    platform/terminal/*) folder=platform/terminal ;;
    */*) [ -n "${may_use[${1%%/*}]+set}" ] && folder=${1%%/*} ;;
  esac
  return 0
}

# allowed FILE FOLDER: FILE may include a header of FOLDER.
allowed() {
  local folder own
  folder_of "$1"
  own=$folder
  [ "$2" = "$own" ] && return 0
  case " ${may_use[$own]} ${file_may_use[$1]:-} " in *" $2 "*) return 0 ;; esac
  return 1
}

# check ROOT: prints every include of ROOT's source folders that the table
# does not allow; fails when there is one.
check() {
  local root=$1 bad=0 file line text header top folder
  cd "$root" || return 2
  while IFS=: read -r file line text; do
    [[ $text =~ \"([^\"]*)\" ]] || continue
    header=${BASH_REMATCH[1]}
    top=${header%%/*}
    if [ "$top" = "$header" ] || [ ! -d "$top" ]; then
      # Not named from the root: the folder it comes from cannot be told.
      echo "include not named from the source root: $file:$line: $text"
      bad=1
      continue
    fi
    folder_of "$header"
    [ -n "$folder" ] || { echo "include from outside the source folders: $file:$line: $text"; bad=1; continue; }
    if ! allowed "$file" "$folder"; then
      echo "${file%/*} may not use $folder: $file:$line: $text"
      bad=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' driver screens startup_file shared console platform \
             --include='*.h' --include='*.cpp' | LC_ALL=C sort)
  # Curses is the terminal back end's alone: the build gives no other folder
  # its headers or its settings.
  while IFS=: read -r file line text; do
    echo "curses outside the terminal back end: $file:$line: $text"
    bad=1
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(n?curses(w)?/)?(n?curses|term|panel|menu|form)\.h>' \
             driver screens startup_file shared console platform --include='*.h' --include='*.cpp' \
           | grep -v '^platform/terminal/' | LC_ALL=C sort)
  [ "$bad" -eq 0 ] && echo "layering: every include points down"
  return "$bad"
}

# The self-test's verdicts for an include from the row's folder into the
# column's, written out apart from the table above.
wanted_columns="driver screens startup_file shared console platform platform/terminal"
wanted_grid=(
  "driver            -    pass pass pass pass pass fail"
  "screens           fail -    fail pass pass pass fail"
  "startup_file      fail fail -    pass pass pass fail"
  "shared            fail fail fail -    fail fail fail"
  "console           fail fail fail fail -    pass fail"
  "platform          fail fail fail fail fail -    fail"
  "platform/terminal fail fail fail fail fail pass -"
)

# wanted_verdict FROM TO: prints pass or fail, as the grid says.
wanted_verdict() {
  local row column verdicts index=0
  for row in "${wanted_grid[@]}"; do
    read -r -a verdicts <<<"$row"
    [ "${verdicts[0]}" = "$1" ] || continue
    for column in $wanted_columns; do
      index=$((index + 1))
      [ "$column" = "$2" ] && { echo "${verdicts[$index]}"; return 0; }
    done
  done
  echo "no verdict"
}

scratch=""
# A header of FOLDER to plant an include of (not one of a subfolder).
some_header() { find "$1" -maxdepth 1 -name '*.h' | LC_ALL=C sort | head -n 1; }

self_test() {
  local failures=0 from to header output status wanted
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/quelt-layering.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  (cd "$source_root" && tar -cf - driver screens startup_file shared console platform) | tar -C "$scratch" -xf - \
    || { echo "layering self-test: cannot copy the tree"; return 1; }
  if output=$(check "$scratch"); then
    echo "ok: the tree as it is passes"
  else
    echo "not ok: the tree as it is fails:"$'\n'"$output"
    return 1
  fi
  for from in "${folders[@]}"; do
    for to in "${folders[@]}"; do
      [ "$from" = "$to" ] && continue
      header=$(cd "$scratch" && some_header "$to")
      [ -n "$header" ] || { echo "not ok: no header in $to to plant"; failures=$((failures + 1)); continue; }
      printf '#include "%s"\n' "$header" >"$scratch/$from/planted_include.cpp"
      output=$(check "$scratch")
      status=$?
      rm -f "$scratch/$from/planted_include.cpp"
      case $(wanted_verdict "$from" "$to") in
        pass) wanted=0 ;;
        fail) wanted=1 ;;
        *) echo "not ok: $from -> $to: no verdict in the grid"; failures=$((failures + 1)); continue ;;
      esac
      if [ "$wanted" -eq 1 ] && [ "$status" -eq 1 ] && grep -qF "$from/planted_include.cpp:1:" <<<"$output"; then
        echo "ok: $from -> $to fails"
      elif [ "$wanted" -eq 0 ] && [ "$status" -eq 0 ]; then
        echo "ok: $from -> $to passes"
      else
        echo "not ok: $from -> $to: exit $status, wanted $wanted:"$'\n'"$output"
        failures=$((failures + 1))
      fi
    done
  done
  # The one file that may reach the terminal back end, and its neighbour
  # that may not; and includes that cannot be placed.
  local -a cases=(
    "driver/main.cpp|platform/terminal/terminal_machine.h|0"
    "driver/startup.cpp|platform/terminal/terminal_machine.h|1"
    "platform/cp437.cpp|platform/terminal/terminfo_string.h|1"
    "screens/menu_panel.cpp|menu_panel.h|1"
    "startup_file/reader.cpp|../screens/menu_panel.h|1"
    "console/error_stop.cpp|tests/support/scratch.h|1"
    "platform/scripted_machine.cpp|<curses.h>|1"
    "driver/main.cpp|<term.h>|1"
    "platform/terminal/give_back.cpp|<ncursesw/curses.h>|0"
  )
  local entry file
  mkdir -p "$scratch/tests"
  for entry in "${cases[@]}"; do
    IFS='|' read -r file header wanted <<<"$entry"
    cp "$scratch/$file" "$scratch/$file.kept"
    case $header in
      "<"*) printf '#include %s\n' "$header" >>"$scratch/$file" ;;
      *) printf '#include "%s"\n' "$header" >>"$scratch/$file" ;;
    esac
    output=$(check "$scratch")
    status=$?
    mv "$scratch/$file.kept" "$scratch/$file"
    if [ "$status" -eq "$wanted" ] && { [ "$wanted" -eq 0 ] || grep -qF "$file:" <<<"$output"; }; then
      echo "ok: $file including $header: exit $status"
    else
      echo "not ok: $file including $header: exit $status, wanted $wanted:"$'\n'"$output"
      failures=$((failures + 1))
    fi
  done
  [ "$failures" -eq 0 ] && echo "layering self-test: every planted include judged as the grid says"
  [ "$failures" -eq 0 ]
}

case ${1:-} in
  --self-test) self_test ;;
  *) check "${1:-$source_root}" ;;
esac
