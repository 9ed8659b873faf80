#!/usr/bin/env bash
# A long headless run with random keys: it ends with exit 0, its peak memory
# does not grow with its length, and a shorter run is clean under valgrind.
#   soak.sh ONDRIVEX [--sanitized]   (a sanitizer build skips the memory checks)
set -u
source "$(dirname "$0")/check.sh"
bin=$1
sanitized=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Random keys: the panel's, other characters and extended keys, and waits; never Esc or the break.
awk 'BEGIN {
  srand(2026)
  n = split("+ - * / 0 . up down left right a z 5 ~ f1 f12 home end pgup pgdn ins del tab enter backspace space ctrl-c wait:1 wait:4", k, " ")
  for (i = 0; i < 200000; i++) printf "%s%s", k[int(rand() * n) + 1], (i % 20 == 19 ? "\n" : " ")
}' >"$work/keys.txt"

# A run's peak resident set moves by a few hundred KiB (1,024 bytes, as
# /usr/bin/time reports it) from one run to the next with nothing else
# changed (5,904 to 6,292 KiB over 20 runs of 10,000 frames on a loaded
# machine; most of it is the shared libraries' pages mapped, not the
# program's own memory): each figure is the median of five runs, which a
# real growth, the same in every run, moves as much as one.
# peak_kb FRAMES: runs that many frames five times; prints an exit code (not 0
# where any run's was not) and the median peak in KiB.
peak_kb() {
  local rc=0 peaks=()
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f "%M" -o "$work/rss" "$bin" --backend headless --keys-file "$work/keys.txt" \
      --frames "$1" --screenshot "$work/end-$1.png" >/dev/null 2>"$work/err-$1"
    local code=$?
    ((code > rc)) && rc=$code
    peaks+=("$(cat "$work/rss")")
  done
  echo "$rc $(printf '%s\n' "${peaks[@]}" | sort -n | sed -n 3p)"
}

if [[ $sanitized == --sanitized ]]; then
  "$bin" --backend headless --keys-file "$work/keys.txt" --frames 20000 >/dev/null
  check "20,000 sanitized frames with random keys end with exit 0" [ $? = 0 ]
else
  read -r rc_short kb_short < <(peak_kb 10000)
  read -r rc_long kb_long < <(peak_kb 200000)
  echo "peak memory (the median of five runs): ${kb_short} KiB after 10,000 frames, ${kb_long} KiB after 200,000"
  check "10,000 frames end with exit 0" [ "$rc_short" = 0 ]
  check "200,000 frames end with exit 0" [ "$rc_long" = 0 ]
  check "peak memory does not grow with the run (${kb_short} KiB vs ${kb_long} KiB)" \
    [ "$kb_long" -le $((kb_short + 512)) ]
  if command -v valgrind >/dev/null; then
    # valgrind computes long double in double precision, so the variable 87
    # takes the coprocessor as present instead of probing it; valgrind drops
    # that variable from its own environment, so env sets it past valgrind.
    valgrind --quiet --trace-children=yes --error-exitcode=9 --leak-check=full \
      --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
      /usr/bin/env 87=Y "$bin" --backend headless --keys-file "$work/keys.txt" --frames 120 --record "$work/rec" \
      --screenshot "$work/vg.png" >/dev/null 2>"$work/vg.txt"
    rc=$?
    check "valgrind memcheck: no invalid access, no leak" [ $rc = 0 ]
    [[ $rc = 0 ]] || head -30 "$work/vg.txt"
  fi
fi
summary soak
