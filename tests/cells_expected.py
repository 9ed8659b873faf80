#!/usr/bin/env python3
"""The text a terminal of COLS x ROWS shows for a 640 x 350 screenshot, worked
out from the picture alone (none of the program's code), for the tmux test:
the largest 4:3 picture of cells that fits (a cell twice as high as wide),
centred; a dot lit where any pixel under it is not black; braille by
Unicode's dot numbering, blocks and ascii by their tables; the line that says
how to end in the bottom row where the picture leaves it free.
With --lit, the number of cells with a lit dot instead.

  cells_expected.py FILE.png COLS ROWS [braille|blocks|ascii] [--lit]
"""
import subprocess
import sys

W, H = 640, 350
HINT = "Esc ends   Ctrl-\\ breaks off"
# Unicode's braille dots 1-8 by (column, row) of the 2 x 4 cell.
BRAILLE = {(0, 0): 0x01, (0, 1): 0x02, (0, 2): 0x04, (1, 0): 0x08,
           (1, 1): 0x10, (1, 2): 0x20, (0, 3): 0x40, (1, 3): 0x80}
# 2 x 2 cells: 1 top left, 2 top right, 4 bottom left, 8 bottom right.
QUAD = {(0, 0): 1, (1, 0): 2, (0, 1): 4, (1, 1): 8}
BLOCKS = " \u2580\u2580\u2580\u2584\u258c\u2588\u2588\u2584\u2588\u2590\u2588\u2584\u2588\u2588\u2588"
ASCII = " `'-,|/+.\\|+_++#"


def lit_pixels(path):
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    if len(rgb) != W * H * 3:
        sys.exit(f"cells_expected: {path} is not a {W} x {H} picture")
    return [[rgb[3 * (y * W + x):3 * (y * W + x) + 3] != b"\0\0\0" for x in range(W)]
            for y in range(H)]


def main():
    args = [a for a in sys.argv[1:] if a != "--lit"]
    path, cols, rows = args[0], int(args[1]), int(args[2])
    symbols = args[3] if len(args) > 3 else "braille"
    lit = lit_pixels(path)
    pic_rows = max(1, min(rows, cols * 3 // 8))
    pic_cols = max(1, min(cols, (pic_rows * 8 + 1) // 3))
    left, top = (cols - pic_cols) // 2, (rows - pic_rows) // 2
    dx_per, dy_per = (2, 4) if symbols == "braille" else (2, 2)
    dots_x, dots_y = pic_cols * dx_per, pic_rows * dy_per

    def span(d, dots, size):  # the pixels under dot d: at least one
        a = d * size // dots
        return a, max((d + 1) * size // dots, a + 1)

    xs = [span(d, dots_x, W) for d in range(dots_x)]
    ys = [span(d, dots_y, H) for d in range(dots_y)]
    screen = [[" "] * cols for _ in range(rows)]
    count = 0
    for r in range(pic_rows):
        for c in range(pic_cols):
            bits = 0
            for j in range(dy_per):
                y0, y1 = ys[r * dy_per + j]
                for i in range(dx_per):
                    x0, x1 = xs[c * dx_per + i]
                    if any(lit[y][x] for y in range(y0, y1) for x in range(x0, x1)):
                        bits |= (BRAILLE if symbols == "braille" else QUAD)[(i, j)]
            if bits:
                count += 1
                screen[top + r][left + c] = (chr(0x2800 + bits) if symbols == "braille" else
                                             BLOCKS[bits] if symbols == "blocks" else ASCII[bits])
    if top + pic_rows < rows and len(HINT) <= cols:
        line = " " * ((cols - len(HINT)) // 2) + HINT
        screen[rows - 1] = list(line) + [" "] * (cols - len(line))
    if "--lit" in sys.argv:
        print(count)
        return
    for line in screen:
        print("".join(line).rstrip())


main()
