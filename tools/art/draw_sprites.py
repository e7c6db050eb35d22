#!/usr/bin/env python3
"""Draws the planner's own sprite pieces into app/assets/planner_sprites.png (no outside art).

Sprite 6, five frames of 64 x 64 from x = 0 along the top row, origin (32, 32):
  frame 0  a white half-disc in the left half and a block in the right half: at 0 and 180 degrees
           the toast's two round ends, each reaching half a piece under the text to meet the middle;
  frame 1  the full white block, stretched under the toast's text;
  frame 2  white outside the inscribed disc: drawn over a picture it leaves the disc, the corners
           taking the colour it is drawn in (the account selector's small picture);
  frame 3  white in the two right-hand corners outside the inscribed disc: a square's right end
           rounded (the selector's header end and its panel's top-right corner);
  frame 4  white outside the inscribed disc, as frame 2: the large pictures shown as discs.
Then three white icons of 32 x 32 at x = 320, 352 and 384, y = 0: three dots in a row (the side
panel's entry settings, sprite 16), three bars (the side panel's fold button, sprite 17) and a plus
(the task list's add button, sprite 3).
Below them, from y = 64: the loading ring of 256 x 256 at x = 0 (sprite 14's frame 0, the loading
icon: a white arc of three quarters that turns), the default profile picture of 64 x 64 at x = 256 and again at x = 320
(sprite 2, frames 0 and 1: a grey figure on a light disc), and the edit badge of 32 x 32 at
x = 256, y = 128 (sprite 10, a white pencil), and the planner's logo of 128 x 128 at x = 288,
y = 128 (sprite 22, the about window's: a white calendar page with a tick on a blue rounded square).
The spinner arc of 256 x 256 (sprite 14's frame 1, the sign-in screen's waits: a white third of a
ring along the rim, with round ends) is a page of its own, app/assets/planner_spinner.png, so that
the sheet's places and sampling stay as they were.
Run it again after changing a shape; the data file's texture entries name these places.
"""
import math
import struct
import sys
import zlib

W, H = 416, 320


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


def outside_disc(px, py):
    return (px - 32) ** 2 + (py - 32) ** 2 > 32 * 32


def right_corners(px, py):
    return px > 32 and outside_disc(px, py)


def loading_ring(px, py):
    d = math.hypot(px - 128, py - 128)
    if not 108 <= d <= 128:
        return False
    return math.atan2(py - 128, px - 128) % (2 * math.pi) <= 1.5 * math.pi


def spinner_arc(px, py):
    # A third of a ring in the outer twelfth of the disc, with round ends: drawn over a disc of the
    # sprite's size it runs along the disc's rim.
    d = math.hypot(px - 128, py - 128)
    a = math.atan2(py - 128, px - 128) % (2 * math.pi)
    if 116 <= d <= 128 and a <= 2 * math.pi / 3:
        return True
    for end in (0.0, 2 * math.pi / 3):
        ex, ey = 128 + 122 * math.cos(end), 128 + 122 * math.sin(end)
        if math.hypot(px - ex, py - ey) <= 6:
            return True
    return False


def pencil(px, py):
    # A thick stroke from the lower left to the upper right, with a point at its lower end.
    ax, ay, bx, by = 9.0, 23.0, 25.0, 7.0
    t = max(0.0, min(1.0, ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
    cx, cy = ax + t * (bx - ax), ay + t * (by - ay)
    return math.hypot(px - cx, py - cy) <= 3.2 * min(1.0, 0.25 + t * 4)


def dots(px, py):
    return any((px - cx) ** 2 + (py - 16) ** 2 <= 3.2 ** 2 for cx in (7, 16, 25))


def bars(px, py):
    return 6 <= px <= 26 and any(cy - 1.5 <= py <= cy + 1.5 for cy in (9, 16, 23))


def plus(px, py):
    return (6 <= px <= 26 and 14 <= py <= 18) or (14 <= px <= 18 and 6 <= py <= 26)


FRAMES = [rounded_end, block, outside_disc, right_corners, outside_disc]
ICONS = [dots, bars, plus]


def avatar(px, py):
    """The default picture: a grey head and shoulders on a light disc, as (r, g, b, coverage)."""
    if (px - 32) ** 2 + (py - 32) ** 2 > 32 * 32:
        return None
    figure = (px - 32) ** 2 + (py - 24) ** 2 <= 11 * 11 or ((px - 32) / 22) ** 2 + ((py - 62) / 22) ** 2 <= 1
    return (140, 140, 140) if figure else (220, 220, 220)


LOGO_BLUE = (46, 110, 190)


def logo(px, py):
    """The logo's colour at (px, py), None outside it: a blue rounded square, on it a white page
    with a pale top band under two rings, and a blue tick across the page."""

    def rounded(x, y, x0, y0, x1, y1, r):
        cx, cy = min(max(x, x0 + r), x1 - r), min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    def tick(x, y):
        def near(ax, ay, bx, by):
            t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
            return math.hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay))) <= 6

        return near(42, 74, 58, 90) or near(58, 90, 88, 58)

    def ring(x, y):
        return any(4 <= math.hypot(x - cx, y - 28) <= 7.5 for cx in (46, 82))

    if not rounded(px, py, 0, 0, 128, 128, 24):
        return None
    if ring(px, py):
        return (255, 255, 255)
    if rounded(px, py, 24, 32, 104, 108, 8):
        if tick(px, py):
            return LOGO_BLUE
        return (215, 228, 245) if py < 46 else (255, 255, 255)
    return LOGO_BLUE


def pixel(x, y):
    """The colour and coverage of the sheet's pixel (x, y)."""
    white = (255, 255, 255)
    if y < 64:
        if x < 320:
            shape, lx, ly = FRAMES[x // 64], x % 64, y
        else:
            shape, lx, ly = (ICONS[(x - 320) // 32] if y < 32 else None), (x - 320) % 32, y
        return white, 0 if shape is None else coverage(shape, lx, ly)
    y -= 64
    if x < 256:
        return white, coverage(loading_ring, x, y)
    if y < 64 and x < 384:
        lx = (x - 256) % 64
        hits, colour = 0, white
        for i in range(4):
            for j in range(4):
                c = avatar(lx + (i + 0.5) / 4, y + (j + 0.5) / 4)
                if c is not None:
                    hits, colour = hits + 1, c
        return colour, hits / 16
    if y < 96 and x < 288:
        return white, coverage(pencil, x - 256, y - 64)
    if 64 <= y < 192 and 288 <= x < 416:
        hits, colour = 0, white
        for i in range(4):
            for j in range(4):
                c = logo(x - 288 + (i + 0.5) / 4, y - 64 + (j + 0.5) / 4)
                if c is not None:
                    hits, colour = hits + 1, c
        return colour, hits / 16
    return white, 0


def write_png(path, width, height, pixel_at):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            colour, a = pixel_at(x, y)
            row += bytes([colour[0], colour[1], colour[2], round(a * 255)])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def main(path, spinner_path):
    write_png(path, W, H, pixel)
    write_png(spinner_path, 256, 256, lambda x, y: ((255, 255, 255), coverage(spinner_arc, x, y)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "app/assets/planner_sprites.png",
         sys.argv[2] if len(sys.argv) > 2 else "app/assets/planner_spinner.png")
