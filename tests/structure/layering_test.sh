#!/usr/bin/env bash
# Each source folder includes only itself and the folders below it:
# driver -> screens -> startup_file -> shared -> console -> platform
# (platform/terminal is the terminal back end, used by the driver's main
# alone). The screens and the start-up file do not use each other. Prints every
# include that runs the other way and fails when there is one.
set -u
cd "$(dirname "$0")/../.."

layers=(driver screens startup_file shared console platform)
rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}

bad=0
for folder in "${layers[@]}"; do
  own=$(rank "$folder")
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$text")
    [ "$(rank "$target")" -lt 0 ] && continue
    if [ "$(rank "$target")" -lt "$own" ]; then
      echo "upward include: $file:$line: $text"
      bad=1
    fi
    # Only the program's entry may reach the terminal back end.
    if [[ $text == *'"platform/terminal/'* && $file != platform/terminal/* && $file != driver/main.cpp ]]; then
      echo "terminal back end used outside main: $file:$line: $text"
      bad=1
    fi
  done < <(grep -rnE '^#include "[a-z_]+/' "$folder" --include='*.h' --include='*.cpp')
done
[ "$bad" -eq 0 ] && echo "layering: every include points down"
exit "$bad"
