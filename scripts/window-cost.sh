#!/usr/bin/env bash
# The window's processor time and peak memory against the floor of any
# window of its size (a bare SDL2 program that uploads the whole page and
# draws it once, at 70 Hz, on SDL's software renderer straight to the
# window's pixels, as the window draws where GL would be the processor's),
# 10 s each, one after the other, on a virtual X server of its own (Xvfb
# 1600x1200x24 on a free display, no window manager): the default window
# (1280 x 960 there) and full screen, each with and without --phosphor 300,
# and the default window with --beam against it.
# Prints user + system seconds, the peak resident memory in MiB and the ratios.
#   scripts/window-cost.sh [ROUNDS]     (default 3; needs build/ with bench/)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
cmake --build build --target ondrivex bare_present >/dev/null
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null && wait $xvfb; rm -rf "$work"' EXIT
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

cpu() {  # cpu COMMAND...: the command's user + system seconds, and its peak in MiB (2^20 bytes) after a /
  /usr/bin/time -f "%U %S %M" -o "$work/t" "$@" >/dev/null 2>&1
  awk '{ printf "%.2f/%.1f", $1 + $2, $3 / 1024 }' "$work/t"
}
bare_present=(env SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 build/bench/bare_present)
ratio() { awk -v a="${1%/*}" -v b="${2%/*}" 'BEGIN { printf "%.2f", a / b }'; }

for r in $(seq "$rounds"); do
  win=$(cpu build/ondrivex --backend window --frames 700)
  bare=$(cpu "${bare_present[@]}" 10)
  pho=$(cpu build/ondrivex --backend window --frames 700 --phosphor 300)
  full=$(cpu build/ondrivex --backend window --frames 700 --fullscreen)
  beam=$(cpu build/ondrivex --backend window --frames 700 --beam)
  bare_full=$(cpu "${bare_present[@]}" 10 1600 1200)
  full_pho=$(cpu build/ondrivex --backend window --frames 700 --fullscreen --phosphor 300)
  echo "round $r (s/MiB): window $win, bare $bare: $(ratio "$win" "$bare")x; --phosphor 300 $pho:" \
    "$(ratio "$pho" "$bare")x | full screen $full, bare $bare_full: $(ratio "$full" "$bare_full")x;" \
    "--phosphor 300 $full_pho: $(ratio "$full_pho" "$bare_full")x | --beam $beam: $(ratio "$beam" "$win")x the window"
done
