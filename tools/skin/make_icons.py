#!/usr/bin/python3
"""Draws the Preset Manager's icons and writes them to resources/icons/.

    tools/skin/make_icons.py

The icons: 506 the preset list's root and the Manager's own small icon (a pedal),
231 a preset (a knob), 236 a bank (a closed folder), 235 the selected bank (an open
folder). Each .ico holds a 16 x 16 and a 32 x 32 image, 32-bit with an AND mask, so
image lists with or without alpha show them. Plain Python (no imaging library), fixed
shapes and a fixed supersampling grid: running it again gives the same bytes.
make_skin.py calls write_icons() after the skin, so the generator writes everything.
"""
import math
import os
import struct

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
OUT = os.path.join(ROOT, 'resources', 'icons')

SIZES = (16, 32)
GRID = 4  # subsamples per pixel edge

# Shapes are drawn in a 16-unit square whatever the pixel size.
PEDAL_BODY = (46, 48, 54)
PEDAL_EDGE = (20, 21, 24)
TREADLE = (224, 132, 32)
TREADLE_DARK = (150, 80, 14)
KNOB = (60, 64, 72)
KNOB_RIM = (170, 174, 180)
POINTER = (250, 250, 246)
FOLDER = (222, 178, 72)
FOLDER_DARK = (160, 118, 30)
FOLDER_LIGHT = (246, 214, 128)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside


def thick_line(ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


class Canvas:
    """RGBA pixels, composited shape by shape with supersampled coverage."""

    def __init__(self, size):
        self.size = size
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def fill(self, inside, colour):
        scale = 16.0 / self.size
        for py in range(self.size):
            for px in range(self.size):
                hits = 0
                for sy in range(GRID):
                    for sx in range(GRID):
                        x = (px + (sx + 0.5) / GRID) * scale
                        y = (py + (sy + 0.5) / GRID) * scale
                        hits += inside(x, y)
                if hits:
                    self.blend(px, py, colour, hits / (GRID * GRID))

    def blend(self, x, y, colour, coverage):
        r, g, b, a = self.px[y][x]
        src_a = coverage
        dst_a = a / 255.0
        out_a = src_a + dst_a * (1 - src_a)
        mix = [(c * src_a + d * dst_a * (1 - src_a)) / out_a for c, d in zip(colour, (r, g, b))]
        self.px[y][x] = tuple(int(round(v)) for v in mix) + (int(round(out_a * 255)),)


def pedal(c):
    c.fill(rounded_rect(1.5, 2.0, 14.5, 14.5, 2.2), PEDAL_EDGE)
    c.fill(rounded_rect(2.3, 2.8, 13.7, 13.7, 1.6), PEDAL_BODY)
    c.fill(polygon([(3.6, 4.0), (12.4, 4.0), (11.6, 10.4), (4.4, 10.4)]), TREADLE_DARK)
    c.fill(polygon([(4.0, 4.4), (12.0, 4.4), (11.3, 9.8), (4.7, 9.8)]), TREADLE)
    c.fill(circle(8.0, 12.3, 0.9), KNOB_RIM)


def knob(c):
    c.fill(circle(8.0, 8.0, 6.6), KNOB_RIM)
    c.fill(circle(8.0, 8.0, 5.6), KNOB)
    angle = math.radians(-135 + 200)
    c.fill(thick_line(8.0, 8.0, 8.0 + 4.6 * math.sin(angle), 8.0 - 4.6 * math.cos(angle), 1.5),
           POINTER)


def closed_folder(c):
    c.fill(polygon([(1.5, 4.0), (6.0, 4.0), (7.4, 5.4), (14.5, 5.4), (14.5, 13.5), (1.5, 13.5)]),
           FOLDER_DARK)
    c.fill(rounded_rect(2.2, 6.2, 13.8, 12.8, 0.6), FOLDER)
    c.fill(rounded_rect(2.2, 6.2, 13.8, 7.2, 0.4), FOLDER_LIGHT)


def open_folder(c):
    c.fill(polygon([(1.5, 4.0), (6.0, 4.0), (7.4, 5.4), (13.0, 5.4), (13.0, 13.5), (1.5, 13.5)]),
           FOLDER_DARK)
    c.fill(polygon([(3.8, 7.6), (15.2, 7.6), (12.8, 13.5), (1.5, 13.5)]), FOLDER)
    c.fill(polygon([(3.8, 7.6), (15.2, 7.6), (14.8, 8.6), (3.4, 8.6)]), FOLDER_LIGHT)


ICONS = [(506, 'root506.ico', pedal), (231, 'preset231.ico', knob),
         (236, 'bank236.ico', closed_folder), (235, 'bankopen235.ico', open_folder)]


def ico_image(canvas):
    """One icon image: BITMAPINFOHEADER, bottom-up BGRA pixels, bottom-up AND mask."""
    n = canvas.size
    mask_stride = ((n + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, n * n * 4 + mask_stride * n,
                         0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    for y in range(n - 1, -1, -1):
        row_mask = bytearray(mask_stride)
        for x in range(n):
            r, g, b, a = canvas.px[y][x]
            if a < 128:
                row_mask[x // 8] |= 0x80 >> (x % 8)
            if a == 0:
                r = g = b = 0
            pixels += bytes((b, g, r, a))
        mask += row_mask
    return header + bytes(pixels) + bytes(mask)


def ico_file(draw):
    images = []
    for size in SIZES:
        canvas = Canvas(size)
        draw(canvas)
        images.append((size, ico_image(canvas)))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return out


def write_icons(root=ROOT):
    out = os.path.join(root, 'resources', 'icons')
    os.makedirs(out, exist_ok=True)
    for _, name, draw in ICONS:
        with open(os.path.join(out, name), 'wb') as f:
            f.write(ico_file(draw))


if __name__ == '__main__':
    write_icons()
