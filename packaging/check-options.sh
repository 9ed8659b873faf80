#!/usr/bin/env bash
# Every option that `ondrivex --help` names is in the manual page and in the
# bash completion:  check-options.sh ONDRIVEX MANPAGE COMPLETION
set -euo pipefail
bin=$1 man=$2 completion=$3
help=$("$bin" --help)
# Options are words starting with - or -- at the start of a word.
mapfile -t options < <(grep -oE '(^|[ ,(])--?[a-z][a-z0-9-]*' <<<"$help" | sed -E 's/^[ ,(]//' | sort -u)
((${#options[@]} > 10)) || { echo "too few options found in --help: ${options[*]}" >&2; exit 1; }
# The page's text without its markup: \- is -, fonts are dropped.
page=$(sed -E 's/\\-/-/g; s/\\f[BIRP]//g' "$man")
status=0
for o in "${options[@]}"; do
  if ! grep -qE "(^|[^a-z0-9-])${o}([^a-z0-9-]|$)" <<<"$page"; then
    echo "the manual page $man does not describe $o" >&2
    status=1
  fi
  if ! grep -qE "(^|[^a-z0-9-])${o}([^a-z0-9-]|$)" "$completion"; then
    echo "the completion $completion does not offer $o" >&2
    status=1
  fi
done
((status == 0)) && echo "all ${#options[@]} options of --help are in the manual page and the completion: ${options[*]}"
exit $status
