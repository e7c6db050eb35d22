#!/usr/bin/env python3
"""Compares our frame of a scene with the peer's frame of the same scene.

Usage: compare_frames.py OURS PEER TOLERANCE SHARE [BLOCK]

Both files are "RGBA <w> <h>\\n" followed by the pixels (R, G, B, A bytes, rows top first). A pixel
differs when one of its colour channels differs by more than TOLERANCE (0-255); the frames match
when at most SHARE percent of the pixels differ. With BLOCK > 1 the frames are compared as the
mean colours of BLOCK x BLOCK squares instead, for scenes whose shapes may move by a pixel
(glyphs placed by two text engines). Prints the counts; exits 1 on a mismatch or a bad file.
"""
import sys


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    end = data.find(b"\n")
    head = data[:end].split() if end > 0 else []
    if len(head) != 3 or head[0] != b"RGBA":
        raise ValueError(f"{path}: not a frame file (no \"RGBA w h\" line)")
    w, h = int(head[1]), int(head[2])
    pixels = data[end + 1:]
    if w <= 0 or h <= 0 or len(pixels) != w * h * 4:
        raise ValueError(f"{path}: {len(pixels)} bytes of pixels for {w} x {h}")
    return w, h, pixels


def blocks(w, h, px, n):
    out = []
    for by in range(0, h - h % n, n):
        for bx in range(0, w - w % n, n):
            sums = [0, 0, 0]
            for y in range(by, by + n):
                row = (y * w + bx) * 4
                for x in range(n):
                    i = row + x * 4
                    sums[0] += px[i]
                    sums[1] += px[i + 1]
                    sums[2] += px[i + 2]
            out.append(tuple(s // (n * n) for s in sums))
    return out


def main(argv):
    if len(argv) not in (5, 6):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        ow, oh, ours = read(argv[1])
        pw, ph, peer = read(argv[2])
    except (OSError, ValueError) as e:
        print(f"frame comparison: {e}", file=sys.stderr)
        return 1
    tolerance, share = int(argv[3]), float(argv[4])
    block = int(argv[5]) if len(argv) == 6 else 1
    if (ow, oh) != (pw, ph):
        print(f"frame comparison: ours is {ow} x {oh}, the peer's {pw} x {ph}", file=sys.stderr)
        return 1
    if block > 1:
        a, b = blocks(ow, oh, ours, block), blocks(pw, ph, peer, block)
        diffs = [max(abs(x - y) for x, y in zip(p, q)) for p, q in zip(a, b)]
        unit = f"{block} x {block} squares"
    else:
        diffs = [max(abs(ours[i + c] - peer[i + c]) for c in range(3)) for i in range(0, len(ours), 4)]
        unit = "pixels"
    differing = sum(1 for d in diffs if d > tolerance)
    percent = 100.0 * differing / len(diffs)
    verdict = "match" if percent <= share else "MISMATCH"
    print(f"frames {verdict}: {differing} of {len(diffs)} {unit} ({percent:.3f} %) differ by more than "
          f"{tolerance} in a channel (allowed: {share} %); largest difference {max(diffs)}")
    return 0 if percent <= share else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
