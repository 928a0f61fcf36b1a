#!/usr/bin/env python3
"""Draws the program's pictures (src/web/assets/logo.png and favicon.ico, the desktop icon in the
hicolor sizes under packaging/linux/icons/, and the Windows program's icon
packaging/windows/kestrova.ico) with the standard library only: a rounded teal
tile with a white "K" and an orange button dot. The output is committed; run this again only to
change the pictures."""
import os
import struct

from png_image import png

TEAL = (31, 111, 120)
WHITE = (255, 255, 255)
ORANGE = (245, 140, 40)
# The sizes the desktop icon is installed in (share/icons/hicolor/NxN/apps); packaging/linux
# installs every PNG it finds there.
DESKTOP_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    cx, cy = ax + t * dx, ay + t * dy
    return ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5


def in_round_rect(x, y, r):
    # unit square [0,1] with corner radius r
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def sample(x, y):
    """Colour (r, g, b, a) of the mark at the unit-square point (x, y)."""
    if not in_round_rect(x, y, 0.2):
        return (0, 0, 0, 0)
    w = 0.075
    strokes = [(0.30, 0.20, 0.30, 0.80), (0.32, 0.52, 0.66, 0.20), (0.42, 0.43, 0.62, 0.80)]
    for s in strokes:
        if seg_dist(x, y, *s) <= w:
            return WHITE + (255,)
    if (x - 0.76) ** 2 + (y - 0.52) ** 2 <= 0.075 ** 2:
        return ORANGE + (255,)
    return TEAL + (255,)


def render(size, ss=4):
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            acc = [0, 0, 0, 0]
            for sj in range(ss):
                for si in range(ss):
                    r, g, b, a = sample((i + (si + 0.5) / ss) / size, (j + (sj + 0.5) / ss) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = ss * ss
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                            round(acc[3] / n)))
        rows.append(row)
    return rows


def ico_bmp(rows):
    """One icon image in the classic form: 32-bit BGRA bitmap, bottom-up, plus the AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for i, px in enumerate(row):
            if px[3] == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bits
    return header + pixels + bytes(mask)


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, blob in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset + len(data))
        data += blob
    return out + data


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    here = os.path.join(root, "src", "web", "assets")
    with open(os.path.join(here, "logo.png"), "wb") as f:
        f.write(png(render(128)))
    with open(os.path.join(here, "favicon.ico"), "wb") as f:
        f.write(ico([(s, ico_bmp(render(s))) for s in (16, 32, 48)]))
    # Explorer shows up to 256 pixels; that size goes in as PNG, as Windows reads it.
    windows = os.path.join(root, "packaging", "windows")
    os.makedirs(windows, exist_ok=True)
    with open(os.path.join(windows, "kestrova.ico"), "wb") as f:
        f.write(ico([(s, ico_bmp(render(s))) for s in (16, 24, 32, 48, 64)] + [(256, png(render(256)))]))
    icons = os.path.join(root, "packaging", "linux", "icons")
    os.makedirs(icons, exist_ok=True)
    for size in DESKTOP_SIZES:
        with open(os.path.join(icons, f"{size}.png"), "wb") as f:
            f.write(png(render(size)))


if __name__ == "__main__":
    main()
