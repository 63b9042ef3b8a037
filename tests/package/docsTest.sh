#!/usr/bin/env bash
# What the READMEs promise about files and names holds:
#   - every file or folder they link, and every docs/ path they name, exists
#     (a folder with something in it);
#   - the package file names they give carry the project's version, and the
#     changelog's newest entry is that version.
# Usage: docsTest.sh SOURCE_DIR VERSION
set -uo pipefail
source_dir=$1
version=$2
cd "$source_dir" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The developers' README and the one installed for users.
documents=(README.md packaging/README.md)

for document in "${documents[@]}"; do
    [[ -f $document ]] || { fail "$document is missing"; continue; }
    folder=$(dirname "$document")
    # Markdown links and pictures that point into the tree.
    while IFS= read -r target; do
        target=${target%%#*}
        [[ -z $target || $target =~ ^[a-z]+: ]] && continue
        [[ -e "$folder/$target" ]] || fail "$document links $target, which does not exist"
    done < <(grep -oE '\]\([^)[:space:]]+' "$document" | cut -c3-)
    # docs/ paths named in the text.
    while IFS= read -r path; do
        path=${path%.}
        if [[ $path == */ ]]; then
            [[ -d $path && -n "$(ls -A "$path" 2>/dev/null)" ]] || fail "$document names $path, which is no folder with files"
        else
            [[ -e $path ]] || fail "$document names $path, which does not exist"
        fi
    done < <(grep -oE '(^|[^[:alnum:]_./-])docs/[[:alnum:]_./-]*' "$document" | sed -E 's|^[^d]*||' | sort -u)
done

# Package file names, as the READMEs give them.
while IFS= read -r name; do
    case $name in
        rezuro_"$version"_amd64.deb | rezuro-"$version"-windows-x64.zip) ;;
        *) fail "a README names $name, but the project's version is $version" ;;
    esac
done < <(grep -ohE 'rezuro(_[0-9][[:alnum:].~+-]*_amd64\.deb|-[0-9][[:alnum:].~+]*-windows-x64\.zip)' "${documents[@]}" | sort -u)

newest=$(head -n 1 packaging/changelog)
[[ $newest == "rezuro ($version) "* ]] || fail "packaging/changelog begins with \"$newest\", not an entry for $version"

((failures == 0)) && echo "PASS: the READMEs' files and names hold"
((failures == 0))
