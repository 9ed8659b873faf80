#!/usr/bin/env bash
# The same runs by the machine's own build and by a cross build (under its
# emulator): every screenshot and GIF (as the page and as shown), WAV and
# key log must be the same bytes.
#   tests/same_bytes.sh NATIVE-BIN [LAUNCHER...] CROSS-BIN
set -euo pipefail
[[ $# -ge 2 ]] || { echo "usage: tests/same_bytes.sh NATIVE-BIN [LAUNCHER...] CROSS-BIN" >&2; exit 2; }
native=$(realpath "$1")
shift
cross=("$@")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# A long run through every panel key, a fast one at high frequency with the
# phase turning backwards, a coarse sweep shrunk to a spot and grown again.
runs=(
  "--keys 'wait:40 + + + + + + + + + + + wait:30 / / wait:30 up up up right right 0 0 0 wait:20 * * . . . . . . . . wait:30 esc'"
  "--frames 150 --keys '+ + + + + + + + + + + + + + + + + + + + + + + + + + + + + + + + + + + . . . . . . . . . . . . . . . . . . . . . . . . . down down down left left left left left left left left'"
  "--frames 120 --keys '/ / / / / / / / / / / / / / / / / / / / / / / / / / / / / / - - wait:10 + + + + + + + + + + + + + * * * *'"
)
n=0
for args in "${runs[@]}"; do
  n=$((n + 1))
  for shown in "" "--as-shown"; do
    outputs="--screenshot s.png --record r.gif --log-keys k.keys $shown"
    [[ -n $shown ]] || outputs+=" --wav w.wav"
    mkdir -p "$dir/native" "$dir/cross"
    (cd "$dir/native" && eval "'$native' --backend headless $args $outputs") ||
      { echo "same_bytes.sh: the native run $n failed" >&2; exit 1; }
    (cd "$dir/cross" && eval "$(printf "'%s' " "${cross[@]}") --backend headless $args $outputs") ||
      { echo "same_bytes.sh: the cross-built run $n failed" >&2; exit 1; }
    diff -r "$dir/native" "$dir/cross" >/dev/null || {
      diff -rq "$dir/native" "$dir/cross" >&2
      echo "same_bytes.sh: run $n ${shown:+($shown) }differs: $args" >&2
      exit 1
    }
    echo "run $n ${shown:+($shown) }the same bytes: $(cd "$dir/native" && find . -type f | wc -l) files, $(du -sb "$dir/native" | cut -f1) bytes"
    rm -rf "$dir/native" "$dir/cross"
  done
done
