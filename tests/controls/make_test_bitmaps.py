#!/usr/bin/env python3
"""Writes the small 8-bit bitmaps the skin tests load: one run-length encoded, one plain.

Run from this folder; the outputs are committed so the build never runs this.
"""
import struct

def bmp(width, height, table, bits, compression):
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, compression,
                         len(bits), 2835, 2835, len(table) if compression else 0, 0)
    colours = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in table)
    offset = 14 + len(header) + len(colours)
    return struct.pack('<2sIHHI', b'BM', offset + len(bits), 0, 0, offset) + header + colours + bits

# Five colours, deliberately unlike so a red/blue swap shows.
RLE_TABLE = [(0, 0, 0), (200, 10, 20), (30, 180, 40), (50, 60, 220), (255, 255, 255)]
rle = bytes([
    3, 1, 0, 3, 2, 3, 4, 0, 0, 0,   # bottom line: run, odd absolute run (padded), end of line
    2, 2, 0, 2, 3, 1,               # two pixels, then a delta 3 right and 1 down
    1, 4, 0, 0,                     # one pixel at x 5, end of line
    8, 3, 0, 0,                     # a run wider than the picture, end of the last line
    5, 4, 0, 1,                     # past the height: never drawn
])
open('rle8.bmp', 'wb').write(bmp(6, 4, RLE_TABLE, rle, 1))

# A full 256-entry table: entry i is (i, 255 - i, i / 2).
FULL_TABLE = [(i, 255 - i, i // 2) for i in range(256)]
rows = [bytes([7, 200, 255, 0]), bytes([1, 2, 3, 0])]   # bottom row first, padded to 4
open('plain8.bmp', 'wb').write(bmp(3, 2, FULL_TABLE, b''.join(rows), 0))
