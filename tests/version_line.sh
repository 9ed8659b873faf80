#!/usr/bin/env bash
# The version line that --version prints (cmake/version-line.cmake), in a
# throwaway git repository: the commit; -dirty once a tracked file differs,
# and not for a new untracked file; back to clean after the commit; no
# commit at all without git (a source tarball).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tests/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo
git init -q "$repo" && git -C "$repo" config user.email t@t && git -C "$repo" config user.name t
echo one >"$repo/file" && git -C "$repo" add file && git -C "$repo" commit -qm one

line() {  # GIT: the line version-line.cmake writes
  cmake -DGIT="$1" -DSOURCE="$repo" -DVERSION=9.8.7 -DOUT="$work/version.h" -P "$top/cmake/version-line.cmake" &&
    sed -n 's/^#define ONDRIVEX_VERSION_LINE "\(.*\)"$/\1/p' "$work/version.h"
}
is() { [[ $(line "$1") == "$2" ]] || { echo "got '$(line "$1")', not '$2'" >&2; return 1; }; }
commit=$(git -C "$repo" rev-parse --short=12 HEAD)
check "a clean checkout names its commit" is git "ondrivex 9.8.7 (git $commit)"
echo new >"$repo/untracked"
check "an untracked file is not a change" is git "ondrivex 9.8.7 (git $commit)"
echo two >"$repo/file"
check "a changed file is -dirty" is git "ondrivex 9.8.7 (git $commit-dirty)"
git -C "$repo" add file
check "a staged change is -dirty" is git "ondrivex 9.8.7 (git $commit-dirty)"
git -C "$repo" commit -qm two
check "committed, clean again with the new commit" is git "ondrivex 9.8.7 (git $(git -C "$repo" rev-parse --short=12 HEAD))"
check "without git, the version alone" is "" "ondrivex 9.8.7"
touch -d @1 "$work/version.h"
line "" >/dev/null
check "an unchanged line leaves the file as it was" test "$(stat -c %Y "$work/version.h")" = 1
summary "version line"
