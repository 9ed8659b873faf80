#!/usr/bin/env python3
"""Compares a terminal's screenshot with the page it shows: finds the dark
4:3 picture on the terminal's background, and counts its pixels that
differ from the page pixels under them (each device pixel the brightest of
the page's columns [dx * 640 / width, (dx + 1) * 640 / width) and the like
rows, at least one of each). Prints the count; exits 1 where there is no picture or where more
than MAX pixels differ.

  picture_compare.py SCREENSHOT.png PAGE.png [MAX]
"""
import subprocess
import sys

shot, page = sys.argv[1:3]
limit = int(sys.argv[3]) if len(sys.argv) > 3 else 0


def load(path):
    w, h = map(int, subprocess.run(['identify', '-format', '%w %h', path], check=True,
                                   capture_output=True, text=True).stdout.split())
    rgb = subprocess.run(['convert', path, '-depth', '8', 'rgb:-'], check=True,
                         capture_output=True).stdout
    return w, h, rgb


W, H, img = load(shot)
PW, PH, src = load(page)


def px(x, y):
    i = 3 * (y * W + x)
    return img[i], img[i + 1], img[i + 2]


dark = lambda p: sum(p) < 90


def longest_run(marks, gap=4):
    """The longest run of true marks with no more than `gap` false ones in a
    row (a line of the picture across it), as [start, end)."""
    best, start, last = (0, 0), None, None
    for i, m in enumerate(marks + [False] * (gap + 1)):
        if m:
            if start is None:
                start = i
            last = i
        elif start is not None and i - last > gap:
            if last + 1 - start > best[1] - best[0]:
                best = (start, last + 1)
            start = None
    return best


top, bottom = longest_run([sum(dark(px(x, y)) for x in range(0, W, 2)) > W // 6 for y in range(H)])
if bottom - top < 100:
    sys.exit(f'{shot}: no dark picture ({bottom - top} dark rows)')
left, right = longest_run(
    [sum(dark(px(x, y)) for y in range(top, bottom, 2)) > (bottom - top) // 6 for x in range(W)])


def page_rgb(x0, x1, y0, y1):
    """The brightest page pixel of columns [x0, x1) and rows [y0, y1)."""
    best = None
    for y in range(y0, max(y1, y0 + 1)):
        for x in range(x0, max(x1, x0 + 1)):
            j = 3 * (y * PW + x)
            c = src[j:j + 3]
            if best is None or 2 * c[0] + 5 * c[1] + c[2] > 2 * best[0] + 5 * best[1] + best[2]:
                best = c
    return best


def wrong(left, top, w, h, step=1):
    bad = 0
    for dy in range(0, h, step):
        for dx in range(0, w, step):
            p = px(left + dx, top + dy)
            want = page_rgb(dx * PW // w, (dx + 1) * PW // w, dy * PH // h, (dy + 1) * PH // h)
            if any(abs(p[k] - want[k]) > 8 for k in range(3)):
                bad += 1
    return bad


# The box found may miss or gain an edge row or column: the best of the
# 4k x 3k boxes near it.
w, h = right - left, bottom - top
boxes = []
for ww in range((w - 3 + 3) // 4 * 4, w + 4, 4):  # the image is 4k x 3k
    for dy in (-2, -1, 0, 1, 2):
        for dx in (-2, -1, 0, 1, 2):
            hh = ww * 3 // 4
            if top + dy < 0 or left + dx < 0 or top + dy + hh > H or left + dx + ww > W:
                continue
            if abs(hh - h) > 6:
                continue
            boxes.append((wrong(left + dx, top + dy, ww, hh, 5), left + dx, top + dy, ww, hh))
if not boxes:
    sys.exit(f'{shot}: the dark box {w} x {h} at {left},{top} is not 4:3')
# The few best on a sample of the pixels, then those on all of them.
n, x, y, ww, hh = min((wrong(x, y, ww, hh), x, y, ww, hh) for _, x, y, ww, hh in sorted(boxes)[:4])
print(f'{shot}: picture {ww} x {hh} at {x},{y}: {n} pixels differ from the page')
sys.exit(1 if n > limit else 0)
