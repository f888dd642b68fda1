#!/usr/bin/python3
"""Draws every skin resource of kv:Wahwah and writes resources/skin/ and resources/skin.rc.

    tools/skin/make_skin.py [--preview DIR]

The build does not run this: its outputs are committed. Running it again gives the same
files (fixed noise seed, fixed fonts). --preview also writes PNG views for checking by eye.
Needs Debian's python3-pil and fonts-dejavu-core / fonts-dejavu-extra.
"""
import argparse
import math
import os
import random
import re
import struct

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
OUT = os.path.join(ROOT, 'resources', 'skin')
IDS = os.path.join(ROOT, 'resources', 'ResourceIds.h')
FONTS = '/usr/share/fonts/truetype/dejavu/'

PAGE_W, PAGE_H = 428, 330

# Panel colours.
METAL = (204, 205, 201)
INK = (44, 46, 50)         # printed labels
INK_SOFT = (92, 94, 98)    # units and small print
ENGRAVE_DARK = (150, 151, 147)
ENGRAVE_LIGHT = (236, 236, 232)
ACCENT = (176, 96, 18)     # group titles
BAND = (34, 36, 40)
# Button faces (top and bottom of the gradient), up and pressed.
FACE_UP = ((222, 190, 156), (198, 166, 134))
FACE_PRESSED = ((180, 152, 124), (208, 176, 144))


def font(name, size):
    return ImageFont.truetype(FONTS + name, size)


LABEL = font('DejaVuSansCondensed-Bold.ttf', 10)
UNIT = font('DejaVuSansCondensed.ttf', 9)
GROUP = font('DejaVuSansCondensed-Bold.ttf', 8)
SMALL = font('DejaVuSansCondensed.ttf', 8)
TITLE = font('DejaVuSans-Bold.ttf', 19)
TAG = font('DejaVuSansCondensed-Bold.ttf', 8)

LAYOUT = os.path.join(ROOT, 'editor', 'PageLayout.h')


def page_layout():
    """Control name -> (x, y, w, h) from the rows of editor/PageLayout.h, in page order."""
    cells = {}
    with open(LAYOUT) as f:
        for m in re.finditer(r'CELL\((IDC_\w+),\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\)', f.read()):
            cells[m.group(1)] = tuple(int(v) for v in m.groups()[1:])
    if not cells:
        raise SystemExit('make_skin: no control rows in %s' % LAYOUT)
    return cells


CELLS = page_layout()

# Sample texts of the mockup's buttons and fields.
MOCK_TEXT = {
    'IDC_BYPASS': 'Bypass', 'IDC_UNDO': 'Undo', 'IDC_SETUP': 'Setup A', 'IDC_RESET': 'Reset',
    'IDC_PRESETS': 'Presets', 'IDC_HELP_BUTTON': '?', 'IDC_MODE': 'Auto Wah',
    'IDC_WAH_FIELD': '50', 'IDC_TEMPO_FIELD': '120', 'IDC_ATTACK_FIELD': '200',
    'IDC_RELEASE_FIELD': '300', 'IDC_HIGHFREQ_FIELD': '2020', 'IDC_HIGHQ_FIELD': '2.5',
    'IDC_HIGHGAIN_FIELD': '-2.0', 'IDC_LOWFREQ_FIELD': '784', 'IDC_LOWQ_FIELD': '7.4',
    'IDC_LOWGAIN_FIELD': '-1.1', 'IDC_MIX_FIELD': '100', 'IDC_OUTPUT_FIELD': '12.0',
    'IDC_THRESHOLD_FIELD': '-20.0',
}


def control_kind(name, w, h):
    """The mockup's kind of a control, from its name and shape."""
    if name.endswith('_FIELD'):
        return 'edit'
    if name.endswith('_SLIDER'):
        return 'vslider' if h > w else 'slider'
    if name.endswith('_METER') or name.startswith('IDC_INPUT_METER'):
        return 'vmeter' if h > w else 'hmeter'
    if name.startswith('IDC_CLIP_LIGHT'):
        return 'led'
    if name == 'IDC_PEAK_READOUT':
        return 'text'
    return 'button'


# Parameter rows: label, unit, the row's number field.
ROWS = [('Wah', '%', 'IDC_WAH_FIELD'), ('Tempo', 'BPM', 'IDC_TEMPO_FIELD'),
        ('Attack', 'ms', 'IDC_ATTACK_FIELD'), ('Release', 'ms', 'IDC_RELEASE_FIELD'),
        ('Mix', '%', 'IDC_MIX_FIELD'), ('Output', 'dB', 'IDC_OUTPUT_FIELD')]
FILTER_ROWS = [('High', 'IDC_HIGHFREQ_FIELD'), ('Low', 'IDC_LOWFREQ_FIELD')]
# The filter's columns: heading and the first row's field under it.
FILTER_COLUMNS = [('Freq', 'IDC_HIGHFREQ_FIELD'), ('Q', 'IDC_HIGHQ_FIELD'),
                  ('Gain dB', 'IDC_HIGHGAIN_FIELD')]

# Raw images: id -> (width, height, role).
RAW = {
    124: (40, 21, 'field'), 125: (29, 16, 'hthumb'),
    126: (15, 21, 'up'), 127: (15, 21, 'down'), 128: (61, 21, 'up'), 129: (61, 21, 'down'),
    130: (76, 21, 'up'), 131: (76, 21, 'down'), 132: (24, 21, 'up'), 133: (24, 21, 'down'),
    134: (50, 21, 'up'), 135: (50, 21, 'down'),
    136: (12, 144, 'vlit'), 137: (12, 144, 'vunlit'), 138: (154, 12, 'hlit'),
    139: (18, 13, 'vthumb'), 140: (154, 12, 'hunlit'),
}

SS = 4  # supersampling factor of the anti-aliased shapes


# ---------------------------------------------------------------- helpers

def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def text_size(draw, s, f):
    l, t, r, b = draw.textbbox((0, 0), s, font=f)
    return r - l, b - t, l, t


def put_text(draw, x, y, s, f, fill, anchor='l', spacing=0):
    """Writes s with its ink box's left (or centre / right) at x and its top at y."""
    if spacing:
        total = sum(draw.textlength(ch, font=f) for ch in s) + spacing * (len(s) - 1)
        start = {'l': x, 'c': x - total / 2, 'r': x - total}[anchor]
        top = y - draw.textbbox((0, 0), s, font=f)[1]
        for ch in s:
            draw.text((round(start), top), ch, font=f, fill=fill)
            start += draw.textlength(ch, font=f) + spacing
        return
    w, h, l, t = text_size(draw, s, f)
    left = {'l': x, 'c': x - w / 2, 'r': x - w}[anchor] - l
    draw.text((round(left), y - t), s, font=f, fill=fill)


def engraved_text(draw, x, y, s, f, fill, anchor='l', spacing=0):
    put_text(draw, x, y + 1, s, f, ENGRAVE_LIGHT, anchor, spacing)
    put_text(draw, x, y, s, f, fill, anchor, spacing)


def hline(draw, x0, x1, y, c):
    draw.line([(x0, y), (x1, y)], fill=c)


def vline(draw, x, y0, y1, c):
    draw.line([(x, y0), (x, y1)], fill=c)


def engraved_hline(draw, x0, x1, y):
    hline(draw, x0, x1, y, ENGRAVE_DARK)
    hline(draw, x0, x1, y + 1, ENGRAVE_LIGHT)


def rounded_mask(w, h, radius, inset=0.0):
    """Anti-aliased coverage (0..255) of a rounded rectangle."""
    big = Image.new('L', (w * SS, h * SS), 0)
    ImageDraw.Draw(big).rounded_rectangle(
        [inset * SS, inset * SS, (w - inset) * SS - 1, (h - inset) * SS - 1],
        radius=radius * SS, fill=255)
    return big.resize((w, h), Image.BOX)


def rgba_to_raw(img):
    """RGBA (alpha 255 = opaque) to the raw layout: R, G, B, transparency (0 = opaque)."""
    out = bytearray()
    for r, g, b, a in img.getdata():
        out += bytes((r, g, b, 255 - a))
    return bytes(out)


# ---------------------------------------------------------------- background

def brushed_metal(w, h, base, seed):
    rnd = random.Random(seed)
    img = Image.new('RGB', (w, h))
    px = img.load()
    for y in range(h):
        row = rnd.uniform(-2.5, 2.5)
        streak = 0.0
        for x in range(w):
            streak = streak * 0.92 + rnd.uniform(-1.0, 1.0) * 0.8
            v = row + streak
            shade = 1.0 + 0.035 * (0.5 - y / h)  # light falls from the top
            px[x, y] = tuple(max(0, min(255, int(c * shade + v))) for c in base)
    return img


def screw(img, cx, cy):
    r = 4
    big = Image.new('RGBA', (2 * r * SS + SS, 2 * r * SS + SS), (0, 0, 0, 0))
    bd = ImageDraw.Draw(big)
    c = r * SS + SS // 2
    bd.ellipse([c - r * SS, c - r * SS, c + r * SS, c + r * SS], fill=(70, 72, 76, 255))
    bd.ellipse([c - (r - 1) * SS, c - (r - 1) * SS, c + (r - 1) * SS, c + (r - 1) * SS],
               fill=(150, 152, 156, 255))
    bd.ellipse([c - (r - 1) * SS, c - (r - 1) * SS, c + (r - 2) * SS, c + (r - 2) * SS],
               fill=(188, 190, 194, 255))
    ang = math.radians(35)
    dx, dy = math.cos(ang) * (r - 1.2) * SS, math.sin(ang) * (r - 1.2) * SS
    bd.line([(c - dx, c - dy), (c + dx, c + dy)], fill=(60, 62, 66, 255), width=SS)
    small = big.resize((2 * r + 1, 2 * r + 1), Image.BOX)
    img.paste(small, (cx - r, cy - r), small)


def group_frame(d, x0, y0, x1, y1, title=None):
    """An engraved frame; the title sits in a break of the top line."""
    gap_from = gap_to = None
    if title:
        w = sum(d.textlength(ch, font=GROUP) for ch in title) + 1.5 * (len(title) - 1)
        gap_from, gap_to = x0 + 6, x0 + 10 + w + 4
    for (a, b) in ([(x0, gap_from), (gap_to, x1)] if title else [(x0, x1)]):
        hline(d, a, b, y0, ENGRAVE_DARK)
        hline(d, a + 1 if a == x0 else a, b, y0 + 1, ENGRAVE_LIGHT)
    vline(d, x0, y0, y1, ENGRAVE_DARK)
    vline(d, x0 + 1, y0 + 1, y1 - 1, ENGRAVE_LIGHT)
    hline(d, x0, x1, y1 - 1, ENGRAVE_DARK)
    hline(d, x0, x1 + 1, y1, ENGRAVE_LIGHT)
    vline(d, x1, y0, y1 - 1, ENGRAVE_DARK)
    vline(d, x1 + 1, y0, y1, ENGRAVE_LIGHT)
    if title:
        put_text(d, x0 + 10, y0 - 3, title, GROUP, ACCENT, spacing=1.5)


def separator(d, x0, x1, y, title):
    """An engraved line across a frame with its title in a break near the left."""
    w = sum(d.textlength(ch, font=GROUP) for ch in title) + 1.5 * (len(title) - 1)
    for (a, b) in ((x0 + 2, x0 + 6), (x0 + 14 + w, x1 - 1)):
        hline(d, a, b, y, ENGRAVE_DARK)
        hline(d, a, b, y + 1, ENGRAVE_LIGHT)
    put_text(d, x0 + 10, y - 3, title, GROUP, ACCENT, spacing=1.5)


def meter_row(level, lo=-600, hi=0):
    """The row on the page where a vertical meter's bar ends for a level (its top lit row)."""
    _, top, _, h = CELLS['IDC_INPUT_METER_LEFT']
    n = math.floor((level - lo) * (h - 4) / (hi - lo) + 0.5)
    return top + 2 + (h - 4 - n)


def background():
    img = brushed_metal(PAGE_W, PAGE_H, METAL, 103)
    d = ImageDraw.Draw(img)

    # Outer bevel of the panel.
    hline(d, 0, PAGE_W - 1, 0, (244, 244, 240))
    vline(d, 0, 0, PAGE_H - 1, (244, 244, 240))
    hline(d, 0, PAGE_W - 1, PAGE_H - 1, (110, 111, 108))
    vline(d, PAGE_W - 1, 0, PAGE_H - 1, (110, 111, 108))

    # Button strip: a shallow recess behind the top row.
    d.rectangle([10, 11, 414, 39], fill=mix(METAL, (0, 0, 0), 0.06))
    hline(d, 10, 414, 11, ENGRAVE_DARK)
    vline(d, 10, 11, 39, ENGRAVE_DARK)
    hline(d, 10, 415, 40, ENGRAVE_LIGHT)
    vline(d, 415, 11, 40, ENGRAVE_LIGHT)

    # Two engraved frames: the parameters on the left, the trigger column on the right.
    group_frame(d, 10, 42, 312, 287)
    group_frame(d, 318, 42, 414, 287)
    separator(d, 10, 312, 169, 'FILTER')
    separator(d, 10, 312, 232, 'OUTPUT')
    mx, my, _, _ = CELLS['IDC_MODE']
    engraved_text(d, mx - 7, my + 6, 'Mode', LABEL, INK, 'r')

    # Sweep indicator: a bezel around the meter and its captions.
    sx, sy, sw, sh = CELLS['IDC_SWEEP_METER']
    d.rectangle([sx - 2, sy - 2, sx + sw + 1, sy + sh + 1], outline=(120, 121, 118))
    hline(d, sx - 2, sx + sw + 2, sy + sh + 2, ENGRAVE_LIGHT)
    put_text(d, sx, sy + sh + 4, 'low', SMALL, INK_SOFT)
    put_text(d, sx + sw, sy + sh + 4, 'high', SMALL, INK_SOFT, 'r')
    put_text(d, sx + sw // 2, sy + sh + 4, 'sweep', SMALL, INK_SOFT, 'c')

    # Parameter rows: label right-aligned before the field, unit after it.
    for label, unit, field in ROWS:
        x, y, w, _ = CELLS[field]
        engraved_text(d, x - 6, y + 6, label, LABEL, INK, 'r')
        put_text(d, x + w + 4, y + 7, unit, UNIT, INK_SOFT)

    # Filter: rows High and Low, columns Freq, Q and Gain, the headings in the units' type
    # and two clear rows above the fields.
    for heading, field in FILTER_COLUMNS:
        x, y, w, _ = CELLS[field]
        put_text(d, x + w // 2, y - 11, heading, UNIT, INK_SOFT, 'c')
    for label, field in FILTER_ROWS:
        x, y, w, _ = CELLS[field]
        engraved_text(d, x - 6, y + 6, label, LABEL, INK, 'r')
        put_text(d, x + w + 4, y + 7, 'Hz', UNIT, INK_SOFT)

    # Trigger column: threshold, the input meters and their scale.
    put_text(d, 366, 47, 'THRESHOLD', GROUP, ACCENT, 'c', spacing=1.5)
    tx, ty, tw, _ = CELLS['IDC_THRESHOLD_FIELD']
    put_text(d, tx + tw + 3, ty + 7, 'dB', UNIT, INK_SOFT)
    # Recessed wells for the meters and the slot of the threshold slider.
    meters = [CELLS['IDC_INPUT_METER_LEFT'], CELLS['IDC_INPUT_METER_RIGHT']]
    for x, y, w, h in meters:
        d.rectangle([x - 1, y - 1, x + w, y + h], outline=(96, 97, 95))
        hline(d, x - 1, x + w + 1, y + h + 1, ENGRAVE_LIGHT)
        vline(d, x + w + 1, y - 1, y + h + 1, ENGRAVE_LIGHT)
    vx, vy, _, vh = CELLS['IDC_THRESHOLD_SLIDER']
    d.rectangle([vx + 7, vy + 4, vx + 10, vy + vh - 4], fill=(58, 60, 62))
    vline(d, vx + 11, vy + 4, vy + vh - 3, ENGRAVE_LIGHT)
    hline(d, vx + 7, vx + 11, vy + vh - 3, ENGRAVE_LIGHT)
    (lx, ly, lw, lh), (rx, _, rw, _) = meters
    centre = (lx + rx + rw) // 2  # between the meters
    for db in range(0, -70, -10):
        y = meter_row(db * 10)
        major = db % 20 == 0
        hline(d, lx - 5 if major else lx - 4, lx - 2, y, INK if major else INK_SOFT)
        hline(d, rx + rw + 2, rx + rw + (6 if major else 4), y, INK if major else INK_SOFT)
        s = str(db)
        put_text(d, lx - 6, y - 3, s, SMALL, INK if major else INK_SOFT, 'r')
    put_text(d, centre, ly + lh + 7, 'peak dB', SMALL, INK_SOFT, 'c')
    # Readout window and clip lights.
    px, py, pw, ph = CELLS['IDC_PEAK_READOUT']
    d.rectangle([px - 1, py - 1, px + pw, py + ph], outline=(112, 113, 110))
    d.rectangle([px, py, px + pw - 1, py + ph - 1], fill=(226, 227, 220))
    lights = [CELLS['IDC_CLIP_LIGHT_1'], CELLS['IDC_CLIP_LIGHT_2']]
    for x, y, w, h in lights:
        d.rectangle([x - 1, y - 1, x + w, y + h], outline=(96, 97, 95))
    put_text(d, centre, lights[0][1] + 1, 'clip', SMALL, INK_SOFT, 'c')
    for (x, y, w, h), side in zip(lights, 'LR'):
        put_text(d, x + w // 2, y + h + 4, side, SMALL, INK_SOFT, 'c')

    # Title band.
    band_top = 293
    for y in range(band_top, PAGE_H - 1):
        t = (y - band_top) / (PAGE_H - band_top)
        hline(d, 1, PAGE_W - 2, y, mix((52, 55, 60), BAND, t))
    hline(d, 1, PAGE_W - 2, band_top - 1, (120, 121, 118))
    hline(d, 1, PAGE_W - 2, band_top, (86, 90, 96))
    put_text(d, 22, 301, 'kv:', TITLE, (240, 164, 46))
    kw = d.textlength('kv:', font=TITLE)
    put_text(d, 22 + kw, 301, 'Wahwah', TITLE, (236, 234, 226))
    put_text(d, 404, 305, 'WAH-WAH FILTER', TAG, (150, 154, 160), 'r', spacing=1.8)
    put_text(d, 404, 316, 'AUTO  \u00b7  MANUAL  \u00b7  TRIGGERED', SMALL, (110, 114, 120), 'r')
    for x in (9, PAGE_W - 10):
        screw(img, x, 311)
    return img


# ---------------------------------------------------------------- faces, thumbs, meters

def button_face(w, h, pressed):
    """A light face, one pixel short of the size, with a soft shadow; pressed sinks it."""
    img = Image.new('RGBA', (w, h), (0, 0, 0, 0))
    fw, fh = w - 1, h - 1
    ox = oy = 1 if pressed else 0
    # Shadow: right and bottom when up, top and left when pressed.
    shadow = Image.new('L', (w, h), 0)
    sm = rounded_mask(fw, fh, 2.5)
    shadow.paste(sm, (1 - ox, 1 - oy))
    shadow = shadow.point(lambda v: v * 0x84 // 255)
    img.paste(Image.new('RGBA', (w, h), (0, 0, 0, 255)), (0, 0), shadow)
    # Face: vertical gradient, dark outline, inner highlight.
    face = Image.new('RGBA', (fw, fh))
    fd = ImageDraw.Draw(face)
    # A warm sand face: the controls' lit tint (red and green up, blue halved) turns it
    # amber; a neutral grey face would turn a pale lemon.
    top, bottom = FACE_PRESSED if pressed else FACE_UP
    for y in range(fh):
        hline(fd, 0, fw - 1, y, mix(top, bottom, y / (fh - 1)) + (255,))
    # A light line exactly where the focus frame falls (three pixels in, the frame being
    # drawn over the whole image): focus turns it from light to the frame's grey.
    inset = 3
    for y in range(inset, fh - inset):
        for x in (inset, fw - inset):
            fd.point((x, y), fill=mix(face.getpixel((x, y))[:3], (255, 255, 255), 0.6) + (255,))
    for x in range(inset, fw - inset + 1):
        for y in (inset, fh - inset):
            fd.point((x, y), fill=mix(face.getpixel((x, y))[:3], (255, 255, 255), 0.6) + (255,))
    edge = Image.new('RGBA', (fw, fh), (92, 84, 74, 255))
    inner = rounded_mask(fw, fh, 1.8, inset=1.0)
    outer = rounded_mask(fw, fh, 2.5)
    body = Image.composite(face, edge, inner)
    if not pressed:
        hd = ImageDraw.Draw(body)
        hline(hd, 2, fw - 3, 1, (255, 255, 255, 255))
    else:
        # Sunken: an inner shadow along the top and the left.
        hd = ImageDraw.Draw(body)
        hline(hd, 2, fw - 3, 1, (150, 151, 148, 255))
        vline(hd, 1, 2, fh - 3, (170, 171, 168, 255))
    body.putalpha(outer)
    img.alpha_composite(body, (ox, oy))
    # The one-pixel transparent corners of the whole image.
    px = img.load()
    for (x, y) in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
        px[x, y] = (0, 0, 0, 0)
    return img


def number_field(w, h):
    """A recessed pale window for the number; the text and the focus frame go on top."""
    img = Image.new('RGBA', (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    outer = rounded_mask(w, h, 2.5)
    frame = Image.new('RGBA', (w, h), (120, 121, 118, 255))
    img.paste(frame, (0, 0), outer)
    for y in range(1, h - 1):
        t = (y - 1) / (h - 3)
        hline(d, 1, w - 2, y, mix((222, 223, 214), (244, 244, 236), t) + (255,))
    # Inner shadow at the top and left, light at the bottom and right.
    hline(d, 1, w - 2, 1, (176, 177, 170, 255))
    vline(d, 1, 1, h - 2, (190, 191, 184, 255))
    hline(d, 2, w - 2, h - 2, (250, 250, 246, 255))
    img.putalpha(Image.composite(outer, Image.new('L', (w, h), 0), outer))
    return img


def thumb(w, h, vertical):
    """A fader cap: metallic, anti-aliased, with an index line across the travel."""
    img = Image.new('RGBA', (w, h), (0, 0, 0, 0))
    cw, ch = (w - 1, h - 1)
    shadow = rounded_mask(cw, ch, 3.0).point(lambda v: v * 0x70 // 255)
    sh = Image.new('L', (w, h), 0)
    sh.paste(shadow, (1, 1))
    img.paste(Image.new('RGBA', (w, h), (0, 0, 0, 255)), (0, 0), sh)

    cap = Image.new('RGBA', (cw, ch))
    cd = ImageDraw.Draw(cap)
    # The vertical cap rides between the meters and is drawn at a quarter strength when
    # disabled: darker, with a black index line, it still shows there.
    light, dark = ((250, 250, 248), (150, 152, 154)) if not vertical else ((178, 180, 184), (64, 66, 70))
    for y in range(ch):
        t = y / (ch - 1)
        c = mix(light, dark, t ** 1.2)
        hline(cd, 0, cw - 1, y, c + (255,))
    # Grip ridges and the index line.
    if not vertical:
        mid = cw // 2
        for dx in (-6, -4, 4, 6):
            vline(cd, mid + dx, 3, ch - 4, (128, 130, 132, 255))
            vline(cd, mid + dx + 1, 3, ch - 4, (246, 246, 244, 255))
        vline(cd, mid, 1, ch - 2, (40, 42, 46, 255))
    else:
        mid = ch // 2
        hline(cd, 1, cw - 2, mid - 1, (0, 0, 0, 255))
        hline(cd, 1, cw - 2, mid, (0, 0, 0, 255))
        hline(cd, 1, cw - 2, mid + 1, (244, 244, 242, 255))
    edge = Image.new('RGBA', (cw, ch), (70, 72, 76, 255) if not vertical else (20, 22, 26, 255))
    inner = rounded_mask(cw, ch, 2.2, inset=1.0)
    body = Image.composite(cap, edge, inner)
    body.putalpha(rounded_mask(cw, ch, 3.0))
    img.alpha_composite(body, (0, 0))
    return img


def level_colour(t):
    """Lit colour at height t (0 bottom, 1 top): green, then yellow, then red."""
    green, yellow, red = (40, 220, 70), (250, 220, 40), (250, 50, 36)
    if t < 0.62:
        return green
    if t < 0.84:
        return mix(green, yellow, (t - 0.62) / 0.22)
    return mix(yellow, red, min(1.0, (t - 0.84) / 0.12))


def vertical_meter(lit):
    w, h = 12, 144
    img = Image.new('RGBA', (w, h), (16, 17, 18, 255))
    d = ImageDraw.Draw(img)
    vline(d, 0, 0, h - 1, (8, 8, 9, 255))
    vline(d, w - 1, 0, h - 1, (40, 41, 43, 255))
    for y in range(2, h - 2):
        if (h - 3 - y) % 3 == 2:
            continue  # the gap between two segments
        t = (h - 3 - y) / (h - 5)
        c = level_colour(t)
        if not lit:
            c = mix((18, 19, 20), c, 0.16)
        for x in range(2, w - 2):
            edge = x in (2, w - 3)
            col = mix(c, (255, 255, 255), 0.22) if (lit and x == 4) else c
            if edge:
                col = mix(col, (0, 0, 0), 0.35)
            d.point((x, y), fill=col + (255,))
    return img


def horizontal_meter(lit):
    w, h = 154, 12
    img = Image.new('RGBA', (w, h), (16, 17, 18, 255))
    d = ImageDraw.Draw(img)
    hline(d, 0, w - 1, 0, (8, 8, 9, 255))
    hline(d, 0, w - 1, h - 1, (40, 41, 43, 255))
    for x in range(2, w - 2):
        for y in range(2, h - 2):
            if lit:
                t = abs(y - (h - 1) / 2) / ((h - 4) / 2)
                c = mix((150, 210, 255), (30, 90, 230), t)
            else:
                c = (24, 27, 34) if (x - 2) % 15 else (40, 44, 54)
            d.point((x, y), fill=c + (255,))
    return img


# ---------------------------------------------------------------- small bitmaps

def led(state):
    w, h = 12, 9
    core = {'off': (52, 50, 50), 'dim': (120, 24, 20), 'lit': (255, 50, 36)}[state]
    glow = {'off': (92, 90, 90), 'dim': (170, 60, 52), 'lit': (255, 190, 170)}[state]
    big = Image.new('RGB', (w * SS, h * SS), (70, 71, 70))
    bd = ImageDraw.Draw(big)
    bd.rounded_rectangle([1 * SS, 1 * SS, (w - 1) * SS - 1, (h - 1) * SS - 1], radius=2 * SS,
                         fill=(30, 30, 30))
    bd.rounded_rectangle([int(1.6 * SS), int(1.6 * SS), int((w - 1.6) * SS), int((h - 1.6) * SS)],
                         radius=int(1.6 * SS), fill=core)
    bd.ellipse([3 * SS, int(2.2 * SS), 6 * SS, int(4.2 * SS)], fill=glow)
    return big.resize((w, h), Image.BOX)


# The standard 16-colour table of 4-bit bitmaps.
VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
         (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
         (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]

# The cycle glyph, 7 x 11: '#' dark, '+' grey anti-alias, '.' the magenta key.
GLYPH = [
    '.......',
    '.......',
    '....#..',
    '..####.',
    '.#..#..',
    '#.....#',
    '#.....#',
    '#.....#',
    '.#...#.',
    '..###..',
    '.......',
]


def glyph_bmp():
    index = {'#': 0, '+': 8, '.': 13}
    rows = []
    for line in reversed(GLYPH):  # bottom-up
        nibbles = [index[ch] for ch in line] + [0]
        packed = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, 8, 2))
        rows.append(packed)  # 4 bytes = 8 pixels, already a multiple of 4
    bits = b''.join(rows)
    header = struct.pack('<IiiHHIIiiII', 40, 7, 11, 1, 4, 0, len(bits), 2835, 2835, 16, 0)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in VGA16)
    offset = 14 + len(header) + len(table)
    return struct.pack('<2sIHHI', b'BM', offset + len(bits), 0, 0, offset) + header + table + bits


def glyph_image():
    img = Image.new('RGB', (7, 11))
    colours = {'#': (0, 0, 0), '+': (128, 128, 128), '.': (255, 0, 255)}
    for y, line in enumerate(GLYPH):
        for x, ch in enumerate(line):
            img.putpixel((x, y), colours[ch])
    return img


# ---------------------------------------------------------------- output

def raw_image(role, w, h):
    if role == 'up':
        return button_face(w, h, False)
    if role == 'down':
        return button_face(w, h, True)
    if role == 'field':
        return number_field(w, h)
    if role == 'hthumb':
        return thumb(w, h, False)
    if role == 'vthumb':
        return thumb(w, h, True)
    if role == 'vlit':
        return vertical_meter(True)
    if role == 'vunlit':
        return vertical_meter(False)
    if role == 'hlit':
        return horizontal_meter(True)
    if role == 'hunlit':
        return horizontal_meter(False)
    raise ValueError(role)


def skin_id_names():
    """Resource number -> its IDB_/IDR_ name in ResourceIds.h. A number's first name wins,
    so range markers defined after it (IDR_RAW_FIRST) are not taken."""
    names = {}
    with open(IDS) as f:
        for line in f:
            m = re.match(r'#define\s+(ID[BR]_\w+)\s+(\d+)\b', line)
            if m:
                names.setdefault(int(m.group(2)), m.group(1))
    return names


def write_rc(names):
    ids = skin_id_names()
    missing = [rid for rid, _, _ in names if rid not in ids]
    if missing:
        raise SystemExit('make_skin: no name in ResourceIds.h for %s' % missing)
    lines = ['// Skin bitmaps and raw images (written by tools/skin/make_skin.py).',
             '#include "ResourceIds.h"']
    for rid, kind, name in names:
        lines.append('%-24s %-7s "resources/skin/%s"' % (ids[rid], kind, name))
    with open(os.path.join(ROOT, 'resources', 'skin.rc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def mockup(bg, images, scale):
    """The page as the editor shows it, for checking by eye."""
    page = bg.convert('RGBA')
    d = ImageDraw.Draw(page)
    for name, (x, y, w, h) in CELLS.items():
        kind = control_kind(name, w, h)
        caption = MOCK_TEXT.get(name, '')
        if kind == 'button':
            rid = {50: 134, 76: 130, 61: 128, 15: 126, 24: 132}[w]
            page.alpha_composite(images[rid], (x, y))
            if caption:
                mode = name == 'IDC_MODE'
                put_text(d, x + 5 if mode else x + w / 2, y + 6, caption,
                         font('DejaVuSans.ttf', 9), (64, 64, 64), 'l' if mode else 'c')
        elif kind == 'edit':
            page.alpha_composite(images[124], (x, y))
            put_text(d, x + 35, y + 6, caption, font('DejaVuSans.ttf', 9), (64, 65, 69), 'r')
        elif kind == 'slider':
            mid = (h - 4) // 2
            hline(d, x + 4, x + w - 5, y + mid - 2, (32, 32, 32))
            hline(d, x + 4, x + w - 5, y + mid - 1, (32, 32, 32))
            page.alpha_composite(images[125], (x + (w - 29) // 2, y))
        elif kind == 'vslider':
            page.alpha_composite(images[139], (x, y + 50))
        elif kind == 'vmeter':
            page.alpha_composite(images[137], (x, y))
            lit = images[136].crop((0, 70, 12, 142))
            page.alpha_composite(lit, (x, y + 70))
        elif kind == 'hmeter':
            page.alpha_composite(images[140], (x, y))
            page.alpha_composite(images[138].crop((60, 0, 63, 12)), (x + 60, y))
        elif kind == 'led':
            page.paste(led('lit' if name == 'IDC_CLIP_LIGHT_2' else 'off'), (x, y))
        elif kind == 'text':
            put_text(d, x + 26, y + 1, '-6.0  -Inf', font('DejaVuSans.ttf', 8), (0, 0, 0), 'c')
    return page.resize((PAGE_W * scale, PAGE_H * scale), Image.NEAREST)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--preview', metavar='DIR', help='also write PNG views into DIR')
    args = ap.parse_args()
    os.makedirs(OUT, exist_ok=True)
    names = []

    bg = background()
    bg.save(os.path.join(OUT, 'bg103.bmp'))
    names.append((103, 'BITMAP', 'bg103.bmp'))
    for rid, state in ((111, 'off'), (112, 'dim'), (113, 'lit')):
        led(state).save(os.path.join(OUT, 'led%d.bmp' % rid))
        names.append((rid, 'BITMAP', 'led%d.bmp' % rid))
    with open(os.path.join(OUT, 'glyph7500.bmp'), 'wb') as f:
        f.write(glyph_bmp())
    names.append((7500, 'BITMAP', 'glyph7500.bmp'))

    images = {}
    for rid in sorted(RAW):
        w, h, role = RAW[rid]
        img = raw_image(role, w, h)
        assert img.size == (w, h), (rid, img.size)
        images[rid] = img
        data = rgba_to_raw(img)
        assert len(data) == w * h * 4
        with open(os.path.join(OUT, 'raw%d.bin' % rid), 'wb') as f:
            f.write(data)
        names.append((rid, 'RCDATA', 'raw%d.bin' % rid))
    write_rc(names)
    import make_icons  # the Preset Manager's icons, drawn beside the skin
    make_icons.write_icons(ROOT)

    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
        mockup(bg, images, 2).save(os.path.join(args.preview, 'page.png'))
        bg.resize((PAGE_W * 2, PAGE_H * 2), Image.NEAREST).save(
            os.path.join(args.preview, 'background.png'))
        sheet = Image.new('RGBA', (420, 200), METAL + (255,))
        x = 4
        for rid in (124, 125, 139, 126, 127, 132, 133, 134, 135, 128, 129, 130, 131):
            img = images[rid]
            if x + img.width > 416:
                break
            sheet.alpha_composite(img, (x, 4))
            x += img.width + 4
        sheet.alpha_composite(images[130], (4, 40))
        sheet.alpha_composite(images[131], (84, 40))
        sheet.alpha_composite(images[128], (164, 40))
        sheet.alpha_composite(images[129], (228, 40))
        sheet.alpha_composite(images[136], (300, 40))
        sheet.alpha_composite(images[137], (316, 40))
        sheet.alpha_composite(images[138], (4, 70))
        sheet.alpha_composite(images[140], (4, 86))
        for i, state in enumerate(('off', 'dim', 'lit')):
            sheet.paste(led(state), (170 + 16 * i, 70))
        sheet.paste(glyph_image(), (230, 70))
        sheet.alpha_composite(images[125], (4, 110))
        sheet.alpha_composite(images[139], (40, 110))
        sheet.resize((sheet.width * 4, sheet.height * 4), Image.NEAREST).save(
            os.path.join(args.preview, 'parts.png'))


if __name__ == '__main__':
    main()
