#!/usr/bin/env python3
"""Draws the planner's own sprite pieces into app/assets/planner_sprites.png (no outside art).

Sprite 6, five frames of 64 x 64 from x = 0 along the top row, origin (32, 32):
  frame 0  a white half-disc in the left half and a block in the right half: at 0 and 180 degrees
           the toast's two round ends, each reaching half a piece under the text to meet the middle;
  frame 1  the full white block, stretched under the toast's text;
  frames 2 and 3 left transparent;
  frame 4  a white annulus, the ring round the sign-in picture.
Then three white icons of 32 x 32 at x = 320, 352 and 384, y = 0: three dots in a row (the side
panel's entry settings, sprite 16), three bars (the side panel's fold button, sprite 17) and a plus
(the task list's add button, sprite 3). White, so that the blend colour shows.
Run it again after changing a shape; the data file's texture entries name these places.
"""
import math
import struct
import sys
import zlib

W, H = 416, 64


def coverage(inside, x, y, n=4):
    """The share of pixel (x, y) that `inside` covers, sampled n x n: smooth edges."""
    hits = 0
    for i in range(n):
        for j in range(n):
            if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                hits += 1
    return hits / (n * n)


def rounded_end(px, py):
    return px > 32 or (px - 32) ** 2 + (py - 32) ** 2 <= 32 * 32


def block(px, py):
    return True


def annulus(px, py):
    d = math.hypot(px - 32, py - 32)
    return 28 <= d <= 32


def dots(px, py):
    return any((px - cx) ** 2 + (py - 16) ** 2 <= 3.2 ** 2 for cx in (7, 16, 25))


def bars(px, py):
    return 6 <= px <= 26 and any(cy - 1.5 <= py <= cy + 1.5 for cy in (9, 16, 23))


def plus(px, py):
    return (6 <= px <= 26 and 14 <= py <= 18) or (14 <= px <= 18 and 6 <= py <= 26)


FRAMES = [rounded_end, block, None, None, annulus]
ICONS = [dots, bars, plus]


def main(path):
    rows = []
    for y in range(H):
        row = bytearray([0])
        for x in range(W):
            if x < 320:
                shape, lx, ly = FRAMES[x // 64], x % 64, y
            else:
                shape, lx, ly = (ICONS[(x - 320) // 32] if y < 32 else None), (x - 320) % 32, y
            a = 0 if shape is None else coverage(shape, lx, ly)
            row += bytes([255, 255, 255, round(a * 255)])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "app/assets/planner_sprites.png")
