#!/usr/bin/python3
"""Draws the maker's logo for the about box: 2000 x 282 RGBA PNG, white on transparent.

The about box stretches the whole picture into 200 x 36 pixels, which squeezes it
horizontally more than vertically (10 : 7.83). The logo is therefore laid out on a
200 x 36 design and scaled by 10 in both directions, then reduced to 282 rows: shown
in the about box it regains its drawn proportions. The emblem is a ring holding a
chevron, beside the word mark "ORVANDT".

Usage: tools/make_about_logo.py [output folder]   (default: resources/)
Needs python3-numpy, python3-pil and the Lato fonts (fonts-lato). Deterministic.
"""
import math
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import art_common as art  # noqa: E402

OUT_WIDTH, OUT_HEIGHT = 2000, 282
DESIGN_WIDTH, DESIGN_HEIGHT = 200, 36     # where the about box shows it
S = 20                                     # canvas pixels per design pixel
PIXEL = 1.0 / S
LOGO_WHITE = art.hex_colour(0xFFFFFF)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else art.RESOURCES
    height, width = DESIGN_HEIGHT * S, DESIGN_WIDTH * S
    layer = art.new_layer(height, width)
    ys = (np.arange(height, dtype=np.float32) + 0.5) / S
    xs = (np.arange(width, dtype=np.float32) + 0.5) / S
    X, Y = np.meshgrid(xs, ys)

    # Emblem: a ring with an open top and a chevron pointing down inside it.
    cx, cy, radius, stroke = 18.0, 18.0, 15.0, 3.2
    r = np.hypot(X - cx, Y - cy)
    angle = np.abs(np.arctan2(X - cx, -(Y - cy)))  # 0 at twelve o'clock, symmetric
    gap = math.radians(28.0)
    ring = np.abs(r - radius) - stroke / 2.0
    end_x = math.sin(gap) * radius
    end_y = -math.cos(gap) * radius
    caps = np.minimum(np.hypot(X - cx - end_x, Y - cy - end_y), np.hypot(X - cx + end_x, Y - cy - end_y)) - stroke / 2.0
    ring = np.where(angle >= gap, np.minimum(ring, caps), caps)
    art.paint(layer, LOGO_WHITE, art.coverage_from_distance(ring, PIXEL))

    def segment(ax, ay, bx, by, w):
        px, py = X - ax, Y - ay
        dx, dy = bx - ax, by - ay
        h = np.clip((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0)
        return np.hypot(px - dx * h, py - dy * h) - w / 2.0

    chevron = np.minimum(segment(cx - 7.0, cy - 10.5, cx, cy + 7.5, 3.6), segment(cx + 7.0, cy - 10.5, cx, cy + 7.5, 3.6))
    art.paint(layer, LOGO_WHITE, art.coverage_from_distance(chevron, PIXEL))

    # Word mark: letter-spaced heavy capitals, centred on the emblem's height.
    mask, baseline = art.text_mask("ORVANDT", art.HEAVY_FONT, 25.0 * S, 2.6 * S)
    rows = np.where(mask.max(axis=1) > 0)[0]
    mask = mask[rows[0]:rows[-1] + 1]
    left = 41.0 * S
    available = width - left - 2 * S
    if mask.shape[1] > available:
        raise SystemExit("word mark does not fit: %d > %d" % (mask.shape[1], available))
    art.stamp(layer, mask, LOGO_WHITE, left, (height - mask.shape[0]) / 2.0)

    image = art.to_image(layer).resize((OUT_WIDTH, OUT_HEIGHT), Image.LANCZOS)
    art.save_png(image, os.path.join(out_dir, "about_logo.png"))


if __name__ == "__main__":
    main()
