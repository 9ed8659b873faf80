#!/usr/bin/env bash
# Every option that `ondrivex --help` names is in the manual page and in the
# bash completion, and the help's environment variables are the manual
# page's ENVIRONMENT:  check-options.sh ONDRIVEX MANPAGE COMPLETION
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
# The variables: in the help, the names at the start of its Environment
# lines; in the page, the tags (after .TP) of its ENVIRONMENT.
help_vars=$(sed -n '/^Environment/,/^$/p' <<<"$help" | grep -oE '^  [A-Z0-9_]+(, [A-Z0-9_]+)*,?' |
  grep -oE '[A-Z0-9_]+' | sort -u)
page_vars=$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' <<<"$page" | sed -n '/^\.TP/{n;p}' | sed -E 's/^\.[A-Z]+ //' |
  grep -oE '[A-Z0-9_]{2,}' | sort -u)
if [[ -z $help_vars || $help_vars != "$page_vars" ]]; then
  echo "the help's environment variables are not the manual page's:" \
    "$(diff <(echo "$help_vars") <(echo "$page_vars") | grep '^[<>]' | tr '\n' ' ')" >&2
  status=1
fi
((status == 0)) && echo "all ${#options[@]} options of --help are in the manual page and the completion: ${options[*]}; the $(wc -l <<<"$help_vars") variables of both: $(echo $help_vars)"
exit $status
