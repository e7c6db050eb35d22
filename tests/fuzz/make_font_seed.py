# Writes a tiny TrueType font (space, a square "A", a triangle "V" and a kerning pair A-V) as the
# seed of the font-file fuzz target: python3 make_font_seed.py font_file/seed-tiny.ttf
import struct, sys

def glyph(points):
    xs = [p[0] for p in points]; ys = [p[1] for p in points]
    out = struct.pack(">hhhhh", 1, min(xs), min(ys), max(xs), max(ys))
    out += struct.pack(">H", len(points) - 1) + struct.pack(">H", 0)
    out += bytes([0x01] * len(points))  # on curve, 16-bit deltas
    px = py = 0
    for x, _ in points: out += struct.pack(">h", x - px); px = x
    for _, y in points: out += struct.pack(">h", y - py); py = y
    return out + b"\0" * (len(out) % 2)

glyphs = [glyph([(50, 0), (50, 700), (450, 700), (450, 0)]), b"",
          glyph([(50, 0), (50, 700), (550, 700), (550, 0)]), glyph([(0, 700), (300, 0), (600, 700)])]
advances = [500, 300, 600, 600]
glyf = b"".join(glyphs)
loca, at = b"", 0
for g in glyphs: loca += struct.pack(">H", at // 2); at += len(g)
loca += struct.pack(">H", at // 2)
head = struct.pack(">IIIIHHQQhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0x000B, 1000, 0, 0,
                   0, 0, 600, 700, 0, 8, 2, 0, 0)
hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x10000, 800, -200, 0, 600, 0, 0, 600, 1, 0, 0, 0, 0, 0, 0, 0, 4)
maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x10000, 4, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
hmtx = b"".join(struct.pack(">Hh", a, 0) for a in advances)
segs = [(32, 32, 1), (65, 65, 2), (86, 86, 3), (0xFFFF, 0xFFFF, 0)]
n = len(segs)
sub = struct.pack(">HHHHHHH", 4, 16 + 8 * n, 0, 2 * n, 4, 1, 2 * n - 4)
sub += b"".join(struct.pack(">H", e) for _, e, _ in segs) + b"\0\0"
sub += b"".join(struct.pack(">H", s) for s, _, _ in segs)
sub += b"".join(struct.pack(">H", (g - s) & 0xFFFF if g else 1) for s, _, g in segs)
sub += b"\0\0" * n
cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
kern = struct.pack(">HH", 0, 1) + struct.pack(">HHHHHHH", 0, 14 + 6, 1, 1, 6, 0, 0) + struct.pack(">HHh", 2, 3, -120)
tables = {b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx, b"kern": kern,
          b"loca": loca, b"maxp": maxp}
out = struct.pack(">IHHHH", 0x10000, len(tables), 128, 3, len(tables) * 16 - 128)
offset = 12 + 16 * len(tables)
body = b""
for tag in sorted(tables):
    data = tables[tag]
    pad = data + b"\0" * (-len(data) % 4)
    check = sum(struct.unpack(">%dI" % (len(pad) // 4), pad)) & 0xFFFFFFFF
    out += tag + struct.pack(">III", check, offset + len(body), len(data))
    body += pad
open(sys.argv[1], "wb").write(out + body)
