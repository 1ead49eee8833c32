# bash completion for zond: commands, their options, and file arguments (archives: *.zond and
# folders to reach them). One line per command holds its options, "COMMAND) opts='...'"
# ("'COMMAND SUB') opts='...'" for a nested one), which cli_docs_test compares with
# `zond COMMAND --help`; keep that shape.

# Commands that have commands of their own: _zond_subcommands[COMMAND]='SUB SUB...'.
declare -gA _zond_subcommands=([names]='check merge harvest guess')

_zond_files() {  # _zond_files [GLOB]: files matching GLOB (every file without one), and folders
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  if [[ -n ${1-} ]]; then
    COMPREPLY+=($(compgen -f -X "!$1" -- "$cur") $(compgen -d -- "$cur"))
  else
    COMPREPLY+=($(compgen -f -- "$cur"))
  fi
}

_zond() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  COMPREPLY=()
  # The command: the first word after zond that is not an option.
  local cmd='' i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *) cmd=${COMP_WORDS[i]}; break ;;
    esac
  done
  # A nested command: the next word that is not an option names it, or is being completed.
  local subs=''
  [[ -n $cmd ]] && subs=${_zond_subcommands[$cmd]-}
  if [[ -n $subs ]]; then
    for ((i++; i < COMP_CWORD; i++)); do
      [[ ${COMP_WORDS[i]} == -* ]] || { cmd="$cmd ${COMP_WORDS[i]}"; break; }
    done
    if [[ $cmd != *' '* && $cur != -* ]]; then
      COMPREPLY=($(compgen -W "$subs" -- "$cur"))
      return
    fi
  fi

  local opts
  case $cmd in
    list) opts='--names --json -l --long --unknown --summary --guess-ext --hashes --name-encoding -h --help' ;;
    unpack) opts='-o --output --names -j --jobs --include --exclude --keep-going -q --quiet -v --verbose --overwrite --skip-existing -n --dry-run --no-space-check -O --to-stdout --guess-ext --name-encoding -h --help' ;;
    hash) opts='--name-encoding -h --help' ;;
    pack) opts='-o --output --big-endian --level --names-out -n --dry-run --skip-unsafe -q --quiet -v --verbose -h --help' ;;
    verify) opts='--names -j --jobs -q --quiet -h --help' ;;
    mount) opts='--names --guess-ext --name-encoding -f --foreground -o -h --help' ;;
    diff) opts='--names --name-encoding --json --content -a --all -h --help' ;;
    names) opts='-h --help' ;;
    'names check') opts='--unused --hits -h --help' ;;
    'names merge') opts='-o --output --only-hits --crlf -h --help' ;;
    'names harvest') opts='--names -o --output --from --words --doubtful --max-wrong-share -j --jobs --json -q --quiet -h --help' ;;
    'names guess') opts='--names --pattern --words -o --output --doubtful --max-wrong-share -j --jobs --json -q --quiet -h --help' ;;
    '')
      if [[ $cur == -* ]]; then opts='-h --help -V --version'; else opts='list unpack hash pack verify mount diff names help'; fi
      COMPREPLY=($(compgen -W "$opts" -- "$cur"))
      return ;;
    *) return ;;
  esac

  # The value of an option.
  case $prev in
    --names) [[ -z $cur || $cur == - ]] && COMPREPLY=(-); _zond_files; return ;;
    --names-out|--from|--words|--doubtful) _zond_files; return ;;
    -o|--output)
      case $cmd in
        pack) _zond_files '*.[zZ][oO][nN][dD]' ;;
        names*) _zond_files ;;
        *) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")) ;;
      esac
      return ;;
    --only-hits) _zond_files '*.[zZ][oO][nN][dD]'; return ;;
    -j|--jobs|--level|--include|--exclude|--max-wrong-share|--pattern) return ;;
    --name-encoding) COMPREPLY=($(compgen -W 'cp1251 cp1252 koi8-r utf-8' -- "$cur")); return ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    return
  fi
  case $cmd in
    pack) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")) ;;
    hash) ;;
    'names merge') _zond_files ;;
    'names check') _zond_files ;;  # the list first, then archives
    *) _zond_files '*.[zZ][oO][nN][dD]' ;;
  esac
}

complete -F _zond zond
