#!/usr/bin/env python3
"""Draws the side-menu pictures of the desktop window (src/ui/pictures/*.png): white outlines of
the controller families on a transparent ground, 48 x 48, with the standard library only. The
output is committed; run this again only to change the pictures."""
import math
import os

from png_image import png

SIZE = 48
WHITE = (255, 255, 255)


def rrect(x, y, x0, y0, x1, y1, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def outline(d, w=0.035):
    return abs(d) <= w


def cross(x, y, cx, cy, arm, w):
    return (abs(x - cx) <= w and abs(y - cy) <= arm) or (abs(y - cy) <= w and abs(x - cx) <= arm)


def settings(x, y):
    # A gear: a ring with eight teeth and a hole.
    a = math.atan2(y - 0.5, x - 0.5)
    r = math.hypot(x - 0.5, y - 0.5)
    tooth = 0.5 + 0.5 * math.cos(8 * a)
    outer = 0.30 + (0.08 if tooth > 0.5 else 0.0)
    return 0.13 <= r <= outer


def gamepad(x, y):
    # The tablet controller: a wide body with a screen, two sticks and a cross.
    body = rrect(x, y, 0.04, 0.24, 0.96, 0.76, 0.10)
    screen = rrect(x, y, 0.28, 0.32, 0.72, 0.68, 0.02)
    return (outline(body) or outline(screen, 0.03) or circle(x, y, 0.15, 0.36, 0.045) <= 0
            or cross(x, y, 0.15, 0.58, 0.07, 0.022) or circle(x, y, 0.85, 0.36, 0.045) <= 0
            or circle(x, y, 0.85, 0.58, 0.03) <= 0)


def wii_remote(x, y):
    # A tall remote: a cross, a big button, two small ones and the speaker dots.
    body = rrect(x, y, 0.36, 0.04, 0.64, 0.96, 0.10)
    return (outline(body) or cross(x, y, 0.5, 0.20, 0.075, 0.024) or circle(x, y, 0.5, 0.40, 0.05) <= 0
            or circle(x, y, 0.5, 0.70, 0.035) <= 0 or circle(x, y, 0.5, 0.82, 0.035) <= 0)


def pro_controller(x, y):
    # A classic pad: body with grips, two sticks, a cross and four face buttons.
    body = min(rrect(x, y, 0.06, 0.28, 0.94, 0.62, 0.14), circle(x, y, 0.22, 0.62, 0.14),
               circle(x, y, 0.78, 0.62, 0.14))
    face = any(circle(x, y, cx, cy, 0.03) <= 0
               for cx, cy in ((0.78, 0.36), (0.72, 0.43), (0.84, 0.43), (0.78, 0.50)))
    return (outline(body) or cross(x, y, 0.22, 0.43, 0.07, 0.022) or face
            or outline(circle(x, y, 0.38, 0.58, 0.06), 0.025) or outline(circle(x, y, 0.62, 0.58, 0.06), 0.025))


def gamecube(x, y):
    # A round-bodied pad: a big A button, a stick ring, a small C-stick and a cross.
    body = min(rrect(x, y, 0.10, 0.28, 0.90, 0.58, 0.12), circle(x, y, 0.24, 0.62, 0.14),
               circle(x, y, 0.76, 0.62, 0.14))
    return (outline(body) or outline(circle(x, y, 0.26, 0.42, 0.075), 0.028) or circle(x, y, 0.72, 0.43, 0.06) <= 0
            or circle(x, y, 0.62, 0.62, 0.035) <= 0 or cross(x, y, 0.38, 0.60, 0.05, 0.018))


def nintendo3ds(x, y):
    # A clamshell: two stacked screens, the lower half with a cross and buttons.
    top = rrect(x, y, 0.18, 0.06, 0.82, 0.48, 0.06)
    bottom = rrect(x, y, 0.18, 0.52, 0.82, 0.94, 0.06)
    return (outline(top) or rrect(x, y, 0.28, 0.14, 0.72, 0.40, 0.01) <= 0 or outline(bottom)
            or outline(rrect(x, y, 0.38, 0.60, 0.62, 0.86, 0.01), 0.025) or cross(x, y, 0.28, 0.76, 0.05, 0.016)
            or circle(x, y, 0.72, 0.72, 0.03) <= 0 or circle(x, y, 0.72, 0.82, 0.03) <= 0)


PICTURES = {
    "settings.png": settings,
    "wiiu_gamepad.png": gamepad,
    "wii_remote.png": wii_remote,
    "wiiu_pro.png": pro_controller,
    "gamecube.png": gamecube,
    "nintendo3ds.png": nintendo3ds,
}


def render(shape, size=SIZE, ss=4):
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            hits = sum(1 for sj in range(ss) for si in range(ss)
                       if shape((i + (si + 0.5) / ss) / size, (j + (sj + 0.5) / ss) / size))
            row.append(WHITE + (round(255 * hits / (ss * ss)),))
        rows.append(row)
    return rows


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "ui", "pictures")
    os.makedirs(here, exist_ok=True)
    for name, shape in PICTURES.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(png(render(shape)))


if __name__ == "__main__":
    main()
