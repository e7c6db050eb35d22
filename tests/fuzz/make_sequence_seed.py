#!/usr/bin/env python3
"""Writes the seed of the sequence chunk fuzz target: an empty ACRV body and a SEQN body with one
looping sequence (a message key, a moment key, a binding) and three tracks: a graphic track, a
real track with an owned curve and a key with an embedded curve, and a text track."""
import struct
import sys


class Writer:
    def __init__(self, start):
        self.b = bytearray()
        self.start = start
        self.strings = []

    def u(self, x):
        self.b += struct.pack('<I', x & 0xFFFFFFFF)

    def f(self, x):
        self.b += struct.pack('<f', x)

    def here(self):
        return self.start + len(self.b)

    def str(self, text):
        self.strings.append((len(self.b), text))
        self.u(0)

    def align(self):
        while self.here() % 4:
            self.b += b'\0'

    def key(self, frame, length, channels):
        self.f(frame), self.f(length), self.u(0), self.u(0), self.u(channels)

    def track(self, model, name, tags, owned, sub):
        self.str(model), self.str(name), self.u(0), self.u(0), self.u(0)
        self.u(tags), self.u(owned), self.u(sub)

    def curve(self, name, points):  # an embedded curve: one linear channel
        self.u(0), self.u(1), self.str(name), self.u(0), self.u(16), self.u(len(points))
        for x, y in points:
            for v in (x, y, 0, 0, 0, 0):
                self.f(v)

    def finish(self):
        for at, text in self.strings:
            offset = self.here()
            self.b += text.encode() + b'\0'
            self.b[at:at + 4] = struct.pack('<I', offset)


def sequence(w):
    w.u(0), w.u(1), w.u(w.here() + 4)
    w.str('seq'), w.u(1), w.f(30), w.u(0), w.f(20), w.u(0), w.u(0), w.f(1), w.f(64), w.f(64)
    w.u(1), w.key(5, 0, 1), w.u(0), w.u(1), w.str('hello')
    w.u(3)
    w.track('QFGraphicTrack', 'g', 1, 0, 0), w.u(1)
    w.align(), w.u(1), w.key(0, 10, 1), w.u(0), w.u(2)
    w.track('QFRealTrack', 'r', 1, 1, 0), w.u(0), w.u(0)
    w.str('QFAnimCurve'), w.curve('owned', [(0, 0), (1, 5)])
    w.align(), w.u(0), w.u(1), w.key(0, 20, 1), w.u(0), w.f(1), w.u(1), w.u(-1)
    w.curve('key', [(0, 1), (1, 3)])
    w.track('QFTextTrack', 't', 0, 0, 0)
    w.align(), w.u(1), w.key(0, 20, 1), w.u(0), w.str('hi'), w.u(1), w.u(0x101), w.u(0), w.u(0), w.u(0)
    w.u(1), w.u(3), w.str('seq_step')
    w.u(1), w.key(10, 0, 1), w.u(0), w.u(1), w.str('seq_step')


acrv = struct.pack('<II', 0, 0)
w = Writer(16 + len(acrv))
sequence(w)
w.finish()
image = b'FORM' + b'\0' * 4 + struct.pack('<I', len(acrv)) + b'\0' * 4 + acrv + bytes(w.b)
with open(sys.argv[1], 'wb') as out:
    out.write(image)
