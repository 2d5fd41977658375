# The bash completion (completion/quelt.bash): what it offers for a table
# of partial command lines, that its options, items, kinds and renditions are
# exactly the ones the program takes, and a Tab in a real interactive bash.
source "$(dirname "$0")/../support/tmux_lib.sh"

completion=$(cd "$(dirname "$0")/../.." && pwd)/completion/quelt.bash
# shellcheck source=/dev/null
source "$completion"

# offered LINE: what a Tab at the end of LINE offers, blank-separated, in
# bash's default word breaks.
offered() {
  COMP_LINE=$1 COMP_POINT=${#1} COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
  COMPREPLY=()
  _quelt
  echo "${COMPREPLY[*]}"
}

work=$(quelt_new_dir)
mkdir "$work/dirA" "$work/dirB"
: >"$work/KORVANE.INI"
cd "$work" || exit 1

while IFS='|' read -r line wanted; do
  check_eq "completion of '$line'" "$(offered "$line")" "$wanted"
done <<'EOF_TABLE'
quelt --dis|--display=
quelt --display=m|multi
quelt --display |adapter single multi
quelt --edit-mode=|insert replace
quelt --edit-mode r|replace
quelt --set cmd-|cmd-window-frame= cmd-window-interior=
quelt --set=cmd-w|cmd-window-frame= cmd-window-interior=
quelt --set o|output-window=
quelt --set C|C=
quelt --display=adapter --set A=|1 7 9 15 112 120 default
quelt --display=adapter --set A=1|1 15 112 120
quelt --display=single --set=G=|7 15 112 120 default
quelt --display=multi --set H=|0/ 1/ 2/ 3/ 4/ 5/ 6/ 7/ 8/ 9/ 10/ 11/ 12/ 13/ 14/ 15/ default
quelt --display=multi --set H=1|1/ 10/ 11/ 12/ 13/ 14/ 15/
quelt --display=multi --set=C=15/|15/0 15/1 15/2 15/3 15/4 15/5 15/6 15/7
quelt --display=multi --set C=0/|0/1 0/2 0/3 0/4 0/5 0/6 0/7
quelt --set multi.H=14/|14/0 14/1 14/2 14/3 14/4 14/5 14/6 14/7
quelt --display=multi --set adapter.A=|1 7 9 15 112 120 default
quelt --set m|main-screen-menu= message-stripe= multi.
quelt --set single.cm|single.cmd-window-frame= single.cmd-window-interior=
quelt --set e|edit-mode=
quelt --set edit-mode=|insert replace
quelt --set H=d|default
quelt -C d|dirA dirB
quelt --directory=dirB|dirB
quelt --check K|KORVANE.INI
quelt --check=KOR|KORVANE.INI
quelt --dry|--dry-run
quelt --di|--directory= --display= --diff
quelt --l|--list
quelt --list --file=K|KORVANE.INI
quelt --list --file K|KORVANE.INI
quelt --check --form|--format=
quelt --check --format=|text json
quelt --check --format j|json
quelt --check --color=a|auto always
quelt --check --color=n|never
quelt --pal|--palette=
quelt --palette=|pc terminal
quelt --palette t|terminal
quelt --check KORVANE.INI K|KORVANE.INI
quelt --check --b|--brief
quelt --get e|edit-mode
quelt --get=a|all
quelt --display=multi --get o|output-window
quelt --g|--get
quelt x|
EOF_TABLE

# The options offered are the long options --help lists, and the other way round.
offered_options=$(offered "quelt --" | tr ' ' '\n' | sed 's/=$//' | sort)
help_options=$("$QUELT" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
check_eq "the long options are those of --help" "$offered_options" "$help_options"

# Each item name names its letter's item, in menu order.
empty=$(quelt_new_dir)
letters=(A B C D E F G H)
index=0
for word in $(offered "quelt --set " | tr ' ' '\n' | grep -vE '^([A-H]=|edit-mode=|[a-z]+\.)$'); do
  said=$("$QUELT" -C "$empty" --display=adapter --dry-run --set "${word}120" 2>&1 | sed -n 2p)
  check_eq "item name ${word%=}" "${said%% *}" "${letters[index]}"
  index=$((index + 1))
done
check_eq "eight item names" "$index" 8

# The kinds are those --display takes, and the renditions offered for each
# monochrome kind are exactly the numbers 0-255 that --set takes there.
for kind in $(offered "quelt --display="); do
  "$QUELT" -C "$empty" --display="$kind" --dry-run --edit-mode=insert >/dev/null 2>&1
  check_eq "--display=$kind is taken" "$?" 0
done
for kind in adapter single; do
  taken=""
  for value in $(seq 0 255); do
    "$QUELT" -C "$empty" --display="$kind" --dry-run --set "A=$value" >/dev/null 2>&1 && taken="$taken $value"
  done
  check_eq "the renditions offered on $kind are those taken" \
    "$(offered "quelt --display=$kind --set A=" | sed 's/ default$//')" "${taken# }"
done

# Every pair offered on multi, foreground then background, is taken, and
# they are all the pairs that are legal there (16 x 8, less 0 on 0).
pairs=0
refused=""
for foreground in $(offered "quelt --display=multi --set A=" | sed 's/ default$//'); do
  for pair in $(offered "quelt --display=multi --set A=$foreground"); do
    "$QUELT" -C "$empty" --display=multi --dry-run --set "A=$pair" >/dev/null 2>&1 || refused="$refused $pair"
    pairs=$((pairs + 1))
  done
done
check_eq "the colour pairs offered on multi are taken" "$refused" ""
check_eq "every legal colour pair is offered on multi" "$pairs" 127

# A Tab in an interactive bash that has loaded the file.
QUELT_RUNS=$((QUELT_RUNS + 1))
QUELT_SOCKET="quelt-$$-completion"
QUELT_SOCKETS+=("$QUELT_SOCKET")
qtmux new-session -d -s quelt -x 100 -y 10 "cd $(printf %q "$work") && exec bash --norc --noprofile -i"
send_text "PS1='bash\$ '; source $(printf %q "$completion")"
send Enter
wait_for 'bash$'
send_text "quelt --disp"
send Tab
send_text "mu"
send Tab
send_text "--set cmd-window-f"
send Tab
send_text "15/1"
check "Tab in an interactive bash: the line as completed" \
  wait_for "bash$ quelt --display=multi --set cmd-window-frame=15/1"
