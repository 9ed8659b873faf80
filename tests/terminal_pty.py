"""The terminal backend on a pty of the test's own (tests/fake_terminal.py),
which answers as the test scripts it: a terminal that says its text area in
pixels only when asked (CSI 14 t, answered as height;width), resized while
the program runs. Each image the program sends has the size of the largest
4:3 picture in the text area above the bottom row, for the size the
terminal said last; each sixel image, whole or of the changes only, defines
every colour it draws.

    terminal_pty.py ONDRIVEX
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_terminal import (KITTY, SIXEL_XTERM, FakeTerminal, KittyImages, sixel_sizes,  # noqa: E402
                           sixel_undefined_colours)

program = sys.argv[1]
failed = []


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else f" {detail}"))
    if not ok:
        failed.append(name)


def picture(cols, rows, cell):
    """The image's size in a terminal of cols x rows cells of cell pixels."""
    k = min(cols * cell[0] // 4, (rows - 1) * cell[1] // 3, 640)
    return (4 * k, 3 * k)


# Sizes in turn: cells and their pixels both change, so that a width read
# as a height (or the size kept from before) gives another picture.
sizes = [(100, 30, (10, 20)), (120, 40, (9, 18)), (80, 24, (8, 16)), (132, 43, (7, 14))]
for name, answers in (("sixel", SIXEL_XTERM), ("kitty", KITTY)):
    cols, rows, cell = sizes[0]
    kitty = KittyImages()

    def images(t, start):
        """The sizes of the images sent since `start`."""
        if name == "sixel":
            return sixel_sizes(t.out[start:])
        kitty.feed(t.out)
        return kitty.sent[start:]

    def shows(t, start, want):
        """Whether the terminal shows a picture of `want` (sixel: an image of it since `start`)."""
        if name == "sixel":
            return want in sixel_sizes(t.out[start:])
        kitty.feed(t.out)
        return kitty.picture() == want

    with FakeTerminal([program, "--backend", "terminal"], cols, rows, cell, answers,
                      env={"TERM": "xterm-256color", "LANG": "C.UTF-8", "ESCDELAY": "0"}) as term:
        for n, (cols, rows, cell) in enumerate(sizes):
            if n > 0:
                asked = sum(q == b"\x1b[14t" for q, _ in term.asked)
                term.resize(cols, rows, cell)
                check(f"{name}: {cols} x {rows} asks the size in pixels again",
                      term.until(lambda t: sum(q == b"\x1b[14t" for q, _ in t.asked) > asked))
            want = picture(cols, rows, cell)
            start = len(term.out) if name == "sixel" else len(kitty.sent)
            ok = term.until(lambda t: shows(t, start, want))
            check(f"{name}: {cols} x {rows} cells of {cell[0]} x {cell[1]}: a {want[0]} x {want[1]} picture",
                  ok, f"(images of {sorted(set(images(term, start)))})")
            if n == 0:  # the size was asked before the first picture: no other comes first
                got = images(term, start)
                check(f"{name}: every image {want[0]} wide from the start",
                      {w for w, _ in got} == {want[0]}, f"(images of {sorted(set(got))})")
                # A second of the turning figure: images of its changes only.
                term.until(lambda t: len(images(t, start)) >= 30)
        if name == "sixel":
            undefined = [u for u in sixel_undefined_colours(term.out) if u]
            check("sixel: every image defines the colours it draws", not undefined,
                  f"({len(undefined)} of {len(sixel_sizes(term.out))} do not: {undefined[:3]})")
        term.type(b"\x1b")
        check(f"{name}: Esc ends with 0", term.wait() == 0, f"(exit {term.code})")

print(f"terminal on a pty: {len(failed)} failed" if failed else "terminal on a pty: all passed")
sys.exit(1 if failed else 0)
