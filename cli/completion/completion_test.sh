#!/usr/bin/env bash
# Drives the bash completion of zond (the file given as $1) as bash would: each case sets the
# words of a command line, calls _zond and compares the replies, sorted, with the expected
# ones. Runs in a folder of its own with a few files: archives in both cases, another file,
# a folder.
set -u
source "$1" || exit 1
dir=$(mktemp -d) && errors=$(mktemp) && cd "$dir" || exit 1
trap 'rm -rf "$dir" "$errors"' EXIT
touch a.zond B.ZOND notes.txt
mkdir sub

failed=0
check() {  # check "WORDS (the last one is being completed)" "EXPECTED REPLIES"
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zond 2>"$errors"
  if [[ -s $errors ]]; then
    echo "FAIL: '$1' wrote to standard error: $(cat "$errors")"
    failed=1
  fi
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  local want
  want=$(printf '%s\n' $2 | sort | tr '\n' ' ')
  [[ -z $2 ]] && want=''
  [[ -z ${COMPREPLY[*]} ]] && got=''
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$1': got '$got', want '$want'"
    failed=1
  fi
}

check 'zond ' 'list unpack hash pack verify mount diff names help'
check 'zond -' '-h --help -V --version'
check 'zond li' 'list'
check 'zond list ' 'a.zond B.ZOND sub'
check 'zond list a.zond --n' '--names --name-encoding'
check 'zond list a.zond -' '--names --json -l --long --unknown --summary --guess-ext --hashes --name-encoding -h --help'
check 'zond list --names ' '- a.zond B.ZOND notes.txt sub'
check 'zond list --names n' 'notes.txt'
check 'zond unpack a.zond --k' '--keep-going'
check 'zond unpack a.zond -o ' 'sub'
check 'zond unpack a.zond -j ' ''
check 'zond pack ' 'sub'
check 'zond pack sub -o ' 'a.zond B.ZOND sub'
check 'zond pack sub --names-out n' 'notes.txt'
check 'zond verify ' 'a.zond B.ZOND sub'
check 'zond mount ' 'a.zond B.ZOND sub'
check 'zond mount a.zond ' 'a.zond B.ZOND sub'
check 'zond diff a.zond ' 'a.zond B.ZOND sub'
check 'zond hash ' ''
check 'zond frob ' ''
check 'zond names ' 'check merge harvest guess'
check 'zond names h' 'harvest'
check 'zond names harvest a.zond --m' '--max-wrong-share'
check 'zond names g' 'guess'
check 'zond names harvest ' 'a.zond B.ZOND sub'
check 'zond names merge n' 'notes.txt'
check 'zond names merge x.list --only-hits ' 'a.zond B.ZOND sub'
check 'zond names check --h' '--hits --help'
# A command with commands of its own: its commands, then theirs.
_zond_subcommands[list]='one two'
check 'zond list ' 'one two'
check 'zond list t' 'two'
check 'zond list two ' ''
unset '_zond_subcommands[list]'
exit $failed
