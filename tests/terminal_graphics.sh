#!/usr/bin/env bash
# The terminal backend's images in real terminals other than xterm, each on
# a light background under an Xvfb of this test's own (the desktop made
# white too, so that only the picture is dark):
#   mlterm (sixel): after pictures sent as their changes, the picture is the
#     page pixel for pixel (no strip of the terminal's background over it);
#     the terminal given back without it
#   kitty (kitty graphics, on Mesa's software renderer): pictures at a
#     steady rate in back-to-back screenshots (22-23 a second measured on a
#     quiet machine; checked against 8, which a loaded one keeps, where a
#     synchronized update left open showed one a second or none); the
#     picture gone within a second of Esc (0.23 s measured; 2.4 s when the
#     update was left open)
# A terminal that is not installed is skipped.
#   terminal_graphics.sh ONDRIVEX
set -u
here=$(dirname "$0")
source "$here/check.sh"
bin=$(realpath "$1")
source "$here/x_session.sh"
start_xvfb 1024x768x24
xsetroot -solid white

no_picture() {  # no_picture FILE: nothing dark on the screen
  python3 - "$1" <<'PY'
import subprocess, sys
rgb = subprocess.run(['convert', sys.argv[1], '-depth', '8', 'rgb:-'], check=True,
                     capture_output=True).stdout
dark = sum(1 for i in range(0, len(rgb), 3 * 97) if sum(rgb[i:i + 3]) < 90)
sys.exit(f'{sys.argv[1]}: {dark} dark samples left' if dark > 20 else 0)
PY
}

# mlterm: the figure turns for 40 frames (each picture sent as its changes),
# then holds still; the screen is taken at 2 s and once the run has ended.
if command -v mlterm > /dev/null; then
  (cd "$work" && "$bin" --backend headless --keys 'wait:40 .' --frames 60 --screenshot mlterm-page.png)
  mlterm -g 100x32+0+0 --bg white --fg black \
    -e sh -c "$bin --backend terminal --keys 'wait:40 .' --frames 210 > $work/mlterm.out 2> $work/mlterm.err; echo \$? > $work/mlterm.rc; sleep 30" &
  terms+=($!)
  sleep 2
  import -window root "$work/mlterm.png"
  check "mlterm: the picture is the page, no strip of background" \
    python3 "$here/picture_compare.py" "$work/mlterm.png" "$work/mlterm-page.png"
  check "mlterm: ends" wait_for "$work/mlterm.rc"
  check "mlterm: exit 0" [ "$(cat "$work/mlterm.rc")" = 0 ]
  sleep 0.3
  import -window root "$work/mlterm-after.png"
  check "mlterm: the picture taken off when the terminal is given back" no_picture "$work/mlterm-after.png"
  kill "${terms[-1]}"
fi

# kitty: the turning figure, screenshots back to back (xwd) for 1.5 s, then
# Esc, and screenshots until the picture is gone.
if command -v kitty > /dev/null; then
  LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o background=white -o foreground=black \
    -o font_size=10 -o initial_window_width=80c -o initial_window_height=24c \
    -o remember_window_size=no \
    sh -c "$bin --backend terminal --frames 2100 > $work/kitty.out 2> $work/kitty.err; echo \$? > $work/kitty.rc; sleep 30" \
    > "$work/kitty.log" 2>&1 &
  terms+=($!)
  check "kitty: at least 8 distinct pictures a second; gone within 1 s of Esc" python3 - "$work" <<'PY'
import hashlib, struct, subprocess, sys, time
work = sys.argv[1]

def shot():
    """The screen as (width, height, rows of 32-bit pixels)."""
    d = subprocess.run(['xwd', '-root', '-silent'], check=True, capture_output=True).stdout
    f = struct.unpack('>25I', d[:100])
    header, w, h, bits, per_line, ncolors = f[0], f[4], f[5], f[11], f[12], f[19]
    return w, h, per_line, bits // 8, d[header + 12 * ncolors:]

def dark_share(s):
    w, h, per_line, size, px = s
    samples = dark = 0
    for y in range(0, h, 8):
        for x in range(0, w, 8):
            i = y * per_line + size * x
            samples += 1
            dark += px[i] + px[i + 1] + px[i + 2] < 90
    return dark / samples

start = time.monotonic()
while dark_share(shot()) < 0.1:
    if time.monotonic() - start > 15:
        sys.exit('no picture within 15 s')
    time.sleep(0.1)
time.sleep(0.5)
hashes, t0 = [], time.monotonic()
while time.monotonic() - t0 < 1.5:
    hashes.append(hashlib.md5(shot()[4]).digest())
took = time.monotonic() - t0
changes = sum(a != b for a, b in zip(hashes, hashes[1:]))
print(f'kitty: {len(hashes)} screenshots in {took:.2f} s, {changes} changes: '
      f'{changes / took:.1f} distinct pictures a second')
subprocess.run(['xdotool', 'mousemove', '200', '200'], check=True)
subprocess.run(['xdotool', 'key', 'Escape'], check=True)
pressed = time.monotonic()
while dark_share(shot()) > 0.01 and time.monotonic() - pressed < 3:
    pass
gone = time.monotonic() - pressed
print(f'kitty: the picture gone {gone:.3f} s after Esc')
sys.exit(0 if changes / took >= 8 and gone <= 1.0 else 1)
PY
  check "kitty: ends on Esc" wait_for "$work/kitty.rc"
  check "kitty: exit 0" [ "$(cat "$work/kitty.rc")" = 0 ]
  kill "${terms[-1]}"
fi

# Kept for a look where the test runs by hand (ONDRIVEX_SHOTS=DIR).
if [[ -n ${ONDRIVEX_SHOTS:-} ]]; then cp "$work"/*.png "$ONDRIVEX_SHOTS"/; fi
summary graphics
