#!/usr/bin/env bash
# The bash completion of rezuro-still, against the program's own --help:
# options, values of the kinds each option takes, and merge's files.
# Usage: completionTest.sh COMPLETION_FILE REZURO_STILL
set -uo pipefail
completion=$1
still=$(realpath "$2")
# shellcheck source=/dev/null
source "$completion" || exit 1

folder=$(mktemp -d) || exit 1
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir parts
touch picture.png "sum part.exr" notes.txt

failures=0
# check "<words typed, the last one being completed>" "<expected, sorted>"
check() {
    local -a typed
    read -r -a typed <<<"$1"
    [[ $1 == *" " || -z $1 ]] && typed+=("")
    COMP_WORDS=("$still" "${typed[@]}")
    COMP_CWORD=${#typed[@]}
    COMPREPLY=()
    _rezuro_still
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd'|')
    if [[ $got != "$2" ]]; then
        echo "FAIL: rezuro-still $1<TAB> offers '$got', expected '$2'"
        failures=$((failures + 1))
    fi
}

check "--sa" "--samples"
check "--si" "--size"
check "mer" "merge"
check "--out " "parts|picture.png|sum part.exr"
check "--resume " "parts|sum part.exr"
check "--dump-textures " "parts"
check "--samples " ""
check "--size 32x18 --q" "--quiet"
check "merge " "parts|sum part.exr"
check "merge a.exr --al" "--allow-gaps"
check "merge a.exr --si" ""
check "merge a.exr --out " "notes.txt|parts|picture.png|sum part.exr"

# Every option the help lists outside merge's section is offered.
check_all() {
    COMP_WORDS=("$still" "--")
    COMP_CWORD=1
    _rezuro_still
    local option offered=" ${COMPREPLY[*]} "
    for option in --size --samples --seconds --first-sample --out --resume --quiet --help --version; do
        [[ $offered == *" $option "* ]] || {
            echo "FAIL: rezuro-still --<TAB> does not offer $option"
            failures=$((failures + 1))
        }
    done
}
check_all

((failures == 0)) && echo "PASS: the completion offers what rezuro-still --help lists"
((failures == 0))
