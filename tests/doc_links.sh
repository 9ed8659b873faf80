#!/usr/bin/env bash
# Every relative link and picture in the README and docs/ names a file (and,
# with #anchor, a heading) that exists, so the docs never point at nothing.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tests/check.sh"

# The anchor a heading gets: lower case, punctuation dropped, spaces as '-'.
anchors() {
  grep -E '^#+ ' "$1" | sed -E 's/^#+ //' | tr 'A-Z' 'a-z' | sed -E 's/[^a-z0-9 _-]//g; s/ /-/g'
}

resolves() {  # FILE TARGET
  local dir path anchor
  dir=$(dirname "$1")
  path=${2%%#*}
  anchor=${2#"$path"}
  anchor=${anchor#\#}
  [[ -z $path ]] && path=$(basename "$1")
  [[ -e $dir/$path ]] || { echo "$1: no such file: $2" >&2; return 1; }
  if [[ -n $anchor ]]; then
    anchors "$dir/$path" | grep -qx -- "$anchor" || { echo "$1: no heading for #$anchor in $path" >&2; return 1; }
  fi
}

for f in "$top/README.md" "$top"/docs/*.md; do
  while IFS= read -r target; do
    case $target in http://* | https://* | mailto:*) continue ;; esac
    check "${f#"$top"/} -> $target" resolves "$f" "$target"
  done < <(grep -oE '\]\([^) ]+\)' "$f" | sed -E 's/^\]\(//; s/\)$//')
done
summary "doc links"
