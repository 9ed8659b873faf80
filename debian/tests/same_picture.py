#!/usr/bin/env python3
"""Each PNG named equals the one of that name in REFERENCE-DIR pixel for
pixel outside the caption box, where the reference pictures hold no text.
A PNG reader of the standard library: 8-bit RGB or RGBA, grey or a palette
at 1, 2, 4 or 8 bits a pixel, not interlaced.
    same_picture.py REFERENCE-DIR FILE.png..."""
import os
import struct
import sys
import zlib


def read_png(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise SystemExit(f"{path}: not a PNG")
    at, idat, palette = 8, b'', None
    while at < len(data):
        n, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        at += 12 + n
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'IDAT':
            idat += body
    channels = {0: 1, 2: 3, 3: 1, 6: 4}[colour]
    if interlace or (depth != 8 and colour not in (0, 3)) or depth not in (1, 2, 4, 8):
        raise SystemExit(f"{path}: colour type {colour}, depth {depth}, interlace {interlace}: not read here")
    raw, stride = zlib.decompress(idat), (width * channels * depth + 7) // 8
    step = max(1, channels * depth // 8)  # the filters' bytes a pixel
    rows, prior = [], bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = prior[i]
            c = prior[i - step] if i >= step else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prior = line

    def pixel(x, y):
        if depth < 8:  # pixels packed from the high bits of each byte
            bit = x * depth
            v = rows[y][bit // 8] >> (8 - depth - bit % 8) & ((1 << depth) - 1)
            return palette[v] if colour == 3 else (v * 255 // ((1 << depth) - 1),) * 3
        px = rows[y][x * channels:(x + 1) * channels]
        if colour == 3:
            return palette[px[0]]
        if colour == 0:
            return (px[0],) * 3
        return tuple(px[:3])
    return width, height, pixel


def in_caption(x, y):
    return 333 <= x <= 624 and 323 <= y <= 342


refs, names = sys.argv[1], sys.argv[2:]
for name in names:
    w, h, got = read_png(name)
    rw, rh, want = read_png(os.path.join(refs, name))
    if (w, h) != (rw, rh):
        raise SystemExit(f"{name}: {w}x{h}, the reference is {rw}x{rh}")
    differing = sum(1 for y in range(h) for x in range(w) if not in_caption(x, y) and got(x, y) != want(x, y))
    if differing:
        raise SystemExit(f"{name}: {differing} pixels differ from the reference")
    print(f"ok: {name} is the reference picture outside the caption")
