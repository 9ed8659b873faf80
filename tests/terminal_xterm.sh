#!/usr/bin/env bash
# The terminal backend in a real terminal: Debian's xterm, black on white,
# under an Xvfb of this test's own, its screen taken with ImageMagick's
# import while the picture is up and after the program has ended.
#   as a VT340 (sixel): the automatic choice draws an image: a dark 4:3
#     picture whose horizontal axis is one unbroken line, a green trace
#   as a VT100 (no pixels): braille on the page's black, the graticule
#     visible on it
#   both: the terminal given back white, the picture cleared away
#   a large xterm (150 x 55 cells of an 8-point font, whose text area is
#     wider than the 1000 x 1000 pixels of xterm's largest sixel image): the
#     picture drawn within it
#   terminal_xterm.sh ONDRIVEX
set -u
here=$(dirname "$0")
source "$here/check.sh"
bin=$1
source "$here/x_session.sh"
start_xvfb 1280x1024x24

# Runs the program in an xterm (of SIZE cells of a FONT-point font, 100x32 of
# 10 points unless set) with OPTIONS for 3 s (the figure held still)
# and takes the screen at 2 s (NAME.png) and once it has ended (NAME-after.png).
in_xterm() {  # [SIZE=COLSxROWS FONT=POINTS] in_xterm NAME OPTIONS...
  local name=$1
  shift
  xterm "$@" -bg white -fg black -fa 'DejaVu Sans Mono' -fs "${FONT:-10}" -geometry "${SIZE:-100x32}+0+0" \
    -e sh -c "$bin --backend terminal --keys 'wait:1 .' --frames 210 > $work/$name.out 2> $work/$name.err; echo \$? > $work/$name.rc; sleep 30" &
  terms+=($!)
  sleep 2
  import -window root "$work/$name.png"
  wait_for "$work/$name.rc"
  sleep 0.5
  import -window root "$work/$name-after.png"
  kill "${terms[-1]}"
}

# Checks a screenshot: KIND is pixels, cells or given-back.
look() {  # look KIND FILE
  python3 - "$@" <<'PY'
import subprocess, sys
kind, path = sys.argv[1:3]
w, h = map(int, subprocess.run(['identify', '-format', '%w %h', path], check=True,
                               capture_output=True, text=True).stdout.split())
rgb = subprocess.run(['convert', path, '-depth', '8', 'rgb:-'], check=True,
                     capture_output=True).stdout
def px(x, y):
    i = 3 * (y * w + x)
    return rgb[i], rgb[i + 1], rgb[i + 2]
# The xterm's window: as far as its white background reaches (the desktop
# around it is black).
white = lambda p: min(p) > 230
win_w = max(x for x in range(w) if white(px(x, 1)) or white(px(x, h // 2))) + 1
win_h = max(y for y in range(h) if white(px(1, y)) or white(px(win_w - 2, y))) + 1
# Inside its one-pixel border.
dark = [[x >= 2 and y >= 2 and x < win_w - 2 and sum(px(x, y)) < 90 for x in range(win_w)]
        for y in range(win_h - 2)]
rows = [y for y in range(len(dark)) if sum(dark[y]) > win_w // 3]
if kind == 'given-back':
    if rows:
        sys.exit(f'{path}: {len(rows)} dark rows left: the picture was not cleared')
    sys.exit(0)
if len(rows) < 200:
    sys.exit(f'{path}: no dark picture ({len(rows)} dark rows)')
top, bottom = rows[0], rows[-1] + 1
cols = [x for x in range(win_w) if sum(dark[y][x] for y in range(top, bottom)) > (bottom - top) // 3]
left, right = cols[0], cols[-1] + 1
pw, ph = right - left, bottom - top
bright = lambda p: min(p) > 150
green = lambda p: p[1] > 150 and p[0] < 120 and p[2] < 120
lit = sum(bright(px(x, y)) for y in range(top, bottom) for x in range(left, right))
greens = sum(green(px(x, y)) for y in range(top, bottom) for x in range(left, right))
# The longest unbroken run of lit pixels along a row inside the picture
# (the horizontal axis, crossed by the trace).
def longest(y):
    best = run = 0
    for x in range(left, right):
        run = run + 1 if max(px(x, y)) > 150 else 0
        best = max(best, run)
    return best
border = max(longest(y) for y in range(top, bottom))
print(f'{path}: picture {pw} x {ph} at {left},{top}; {lit} bright, {greens} green; '
      f'longest line {border}')
if greens < 100:
    sys.exit(f'{path}: no trace')
if kind == 'pixels':
    if abs(pw * 3 - ph * 4) > 0.02 * pw * 3:
        sys.exit(f'{path}: not 4:3')
    if border < 0.95 * pw:
        sys.exit(f'{path}: the axis is broken (longest run {border} of {pw})')
else:
    if lit < 1000:
        sys.exit(f'{path}: the graticule is not visible on the dark picture')
    if border >= 0.95 * pw:
        sys.exit(f'{path}: unbroken lines where cells were expected')
PY
}

in_xterm sixel -ti vt340
check "vt340: exit 0" [ "$(cat "$work/sixel.rc")" = 0 ]
check "vt340: the automatic choice draws pixels, a dark 4:3 picture, unbroken lines" look pixels "$work/sixel.png"
check "vt340: the picture cleared when the terminal is given back" look given-back "$work/sixel-after.png"
check "vt340: nothing on standard error" [ ! -s "$work/sixel.err" ]

SIZE=150x55 FONT=8 in_xterm large -ti vt340
check "large: exit 0" [ "$(cat "$work/large.rc")" = 0 ]
check "large: the picture drawn, within xterm's largest sixel image" look pixels "$work/large.png"
check "large: the picture cleared when the terminal is given back" look given-back "$work/large-after.png"

in_xterm cells -ti vt100
check "vt100: exit 0" [ "$(cat "$work/cells.rc")" = 0 ]
check "vt100 on white: the dark picture in cells, the graticule visible" look cells "$work/cells.png"
check "vt100: the terminal given back white" look given-back "$work/cells-after.png"

# Kept for a look where the test runs by hand (ONDRIVEX_SHOTS=DIR).
if [[ -n ${ONDRIVEX_SHOTS:-} ]]; then cp "$work"/*.png "$ONDRIVEX_SHOTS"/; fi
summary xterm
