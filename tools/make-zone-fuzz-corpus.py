#!/usr/bin/env python3
"""Writes the seed of the time-zone boundary fuzz target into tools/fuzz-corpus/zone_boundaries_fuzz/.

The seed is a small boundary file of every node kind: a split world whose north-east quarter
holds a square zone with a square hole, one quarter a whole zone, one open sea and one a second
zone. Run it again after changing the file layout.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fuzz-corpus", "zone_boundaries_fuzz")

SPLIT, NO_ZONE, ONE_ZONE, POLYGONS = 0, 1, 2, 3


def node(kind, value=0):
    return struct.pack("<I", (kind << 30) | value)


def square(lo, hi):
    return [(lo, lo), (hi, lo), (hi, hi), (lo, hi)]


def leaf(zones):
    out = struct.pack("<H", len(zones))
    for zone, rings in zones:
        out += struct.pack("<HH", zone, len(rings))
        for ring in rings:
            out += struct.pack("<H", len(ring)) + b"".join(struct.pack("<HH", x, y) for x, y in ring)
    return out


def boundary_file(zones, nodes, leaves):
    out = b"TVZB" + struct.pack("<IIII", 1, len(zones), len(nodes), len(leaves))
    out += b"".join(bytes([len(z)]) + z.encode() for z in zones)
    return out + b"".join(nodes) + leaves


def main():
    os.makedirs(OUT, exist_ok=True)
    seed = boundary_file(
        ["Asia/Tokyo", "Europe/Paris", "Europe/Madrid"],
        [node(SPLIT, 1), node(POLYGONS, 0), node(ONE_ZONE, 1), node(NO_ZONE), node(ONE_ZONE, 2)],
        leaf([(0, [square(16384, 49151), square(24576, 40959)]), (2, [[(0, 0), (65535, 0), (0, 65535)]])]),
    )
    with open(os.path.join(OUT, "small"), "wb") as f:
        f.write(seed)


if __name__ == "__main__":
    main()
