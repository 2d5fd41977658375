# bash completion for quelt: the options, the display kinds, the edit modes,
# the report forms and colour choices of --check and its files, the
# palettes, the screen items of --set and --get (letters and names, after
# KIND. as --list prints them; for --get also edit-mode and all) and the
# values the display kind given on the line or in the argument takes
# (FOREGROUND/BACKGROUND on multi, the foreground first). Installed as
# /usr/share/bash-completion/completions/quelt, where bash-completion loads
# it the first time quelt is completed.

# The items --set names; the letters, then the names.
_quelt_items="A B C D E F G H display-utility-screen display-utility-fields cmd-window-frame
cmd-window-interior main-screen-menu message-stripe col-headings-stripe output-window"

# _quelt_reply WORD CANDIDATE...: the candidates that start with WORD, less
# what bash keeps before the last word break ("=" or ":") in WORD.
_quelt_reply() {
  local word=$1 candidate kept="" breaks
  shift
  breaks=${COMP_WORDBREAKS//[^=:]/}
  [ -n "$breaks" ] && [[ $word == *["$breaks"]* ]] && kept=${word%"${word##*["$breaks"]}"}
  COMPREPLY=()
  for candidate in "$@"; do
    [[ $candidate == "$word"* ]] && COMPREPLY+=("${candidate#"$kept"}")
  done
}

# _quelt_value OPTION VALUE PREFIX: completes VALUE as OPTION's argument,
# each candidate written after PREFIX ("" or "OPTION=").
_quelt_value() {
  local option=$1 value=$2 prefix=$3 kind="" word
  local -a candidates=()
  case $option in
    -C | --directory)
      compopt -o filenames 2>/dev/null
      mapfile -t candidates < <(compgen -d -- "$value")
      ;;
    --check | --file)
      compopt -o filenames 2>/dev/null
      mapfile -t candidates < <(compgen -f -- "$value")
      ;;
    --display) candidates=(adapter single multi) ;;
    --edit-mode) candidates=(insert replace) ;;
    --format) candidates=(text json) ;;
    --get) candidates=($_quelt_items edit-mode all) ;;
    --color) candidates=(auto always never) ;;
    --palette) candidates=(pc terminal) ;;
    --set)
      if [[ $value == edit-mode=* ]]; then
        candidates=(edit-mode=insert edit-mode=replace)
      elif [[ $value == *=* ]]; then
        # The values of the display kind the argument or the line names.
        for word in "${_quelt_words[@]}"; do
          [[ $word == --display=* ]] && kind=${word#--display=}
        done
        [[ $value == @(adapter|single|multi).* ]] && kind=${value%%.*}
        local item=${value%%=*} given=${value#*=} colour
        case $kind in
          adapter) candidates=(1 7 9 15 112 120 default) ;;
          single) candidates=(7 15 112 120 default) ;;
          multi)
            # FOREGROUND/BACKGROUND: the foreground first, then its backgrounds.
            if [[ $given == */* ]]; then
              for colour in 0 1 2 3 4 5 6 7; do
                [[ ${given%%/*} == 0 && $colour == 0 ]] || candidates+=("${given%%/*}/$colour")
              done
            else
              for colour in $(seq 0 15); do candidates+=("$colour/"); done
              candidates+=(default)
              compopt -o nospace 2>/dev/null
            fi
            ;;
          *) candidates=(default) ;;
        esac
        for word in "${!candidates[@]}"; do candidates[word]=$item=${candidates[word]}; done
      else
        # KIND.ITEM=VALUE names the kind in the argument, as --list prints it.
        local named=""
        [[ $value == @(adapter|single|multi).* ]] && named=${value%%.*}.
        for word in $_quelt_items; do candidates+=("$named$word="); done
        [ -z "$named" ] && candidates+=(edit-mode= adapter. single. multi.)
        compopt -o nospace 2>/dev/null
      fi
      ;;
  esac
  for word in "${!candidates[@]}"; do candidates[word]=$prefix${candidates[word]}; done
  _quelt_reply "$prefix$value" "${candidates[@]}"
}

_quelt() {
  local line=${COMP_LINE:0:COMP_POINT} cur prev
  # The words up to the cursor as typed, "--opt=value" kept whole.
  local -a _quelt_words
  read -r -a _quelt_words <<<"$line"
  if [[ -z $line || $line == *[[:blank:]] ]]; then cur=""; else cur=${_quelt_words[-1]}; unset '_quelt_words[-1]'; fi
  prev=${_quelt_words[-1]:-}

  if [[ $cur == --*=* ]]; then
    _quelt_value "${cur%%=*}" "${cur#*=}" "${cur%%=*}="
    return
  fi
  case $prev in
    -C | --directory | --display | --set | --get | --edit-mode | --format | --file | --palette)
      _quelt_value "$prev" "$cur" ""
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    _quelt_reply "$cur" -C --directory= --display= --check --brief -q --quiet --format= --color= --set --get \
      --list --file= --edit-mode= --dry-run --diff --no-mouse --palette= -h --help -V --version
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return
  fi
  # Words that are no option: the files --check reads.
  local word
  for word in "${_quelt_words[@]}"; do
    if [[ $word == --check ]]; then
      _quelt_value --check "$cur" ""
      return
    fi
  done
  COMPREPLY=()
}

complete -F _quelt quelt
