#!/usr/bin/python3
"""Draws the maker's logo for the about box: 2000 x 282 RGBA PNG, white on transparent.

The about box stretches the whole picture into 200 x 36 pixels, which squeezes it
horizontally more than vertically (10 : 7.83). The logo is therefore laid out on a
200 x 36 design, drawn at 10 times that width and reduced to 282 rows: shown in the
about box it regains its drawn proportions. Its edges are softened over about one
shown pixel, because the box draws it a tenth of its size from the nearest pixels.
The emblem is one line that runs from a ring into a chevron, beside the word mark.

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
LOGO_WHITE = art.WHITE

# Emblem, in design pixels.
CENTRE = (18.0, 18.0)
RING_RADIUS = 15.2
STROKE = 3.4
GAP = math.radians(30.0)                   # half the opening at the top of the ring
CHEVRON_TIP = (18.0, 25.0)

WORD_MARK = "ORVANDT"
WORD_LEFT = 42.0
WORD_SIZE = 25.0
WORD_TRACKING = 2.4


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else art.RESOURCES
    height, width = DESIGN_HEIGHT * S, DESIGN_WIDTH * S
    layer = art.new_layer(height, width)
    x, y = art.pixel_grid(width, height, S)

    # The ring opens at the top; from each end of the opening a straight stroke runs
    # down to the chevron's tip, so the emblem reads as one continuous line.
    cx, cy = CENTRE
    ring = art.arc_distance(x, y, GAP, math.pi, RING_RADIUS, STROKE, cx, cy)
    ring = np.minimum(ring, art.arc_distance(x, y, -math.pi, -GAP, RING_RADIUS, STROKE, cx, cy))
    left_end = art.polar_point(-GAP, RING_RADIUS, cx, cy)
    right_end = art.polar_point(GAP, RING_RADIUS, cx, cy)
    chevron = np.minimum(art.segment_distance(x, y, left_end, CHEVRON_TIP, STROKE),
                         art.segment_distance(x, y, right_end, CHEVRON_TIP, STROKE))
    art.paint(layer, LOGO_WHITE, art.coverage_from_distance(np.minimum(ring, chevron), PIXEL))

    # Word mark: letter-spaced heavy capitals, centred on the emblem's height.
    mask, _ = art.text_mask(WORD_MARK, art.HEAVY_FONT, WORD_SIZE * S, WORD_TRACKING * S)
    rows = np.where(mask.max(axis=1) > 0)[0]
    mask = mask[rows[0]:rows[-1] + 1]
    left = WORD_LEFT * S
    if left + mask.shape[1] > width - S:
        raise SystemExit("the word mark does not fit: %d pixels wide" % mask.shape[1])
    art.stamp(layer, mask, LOGO_WHITE, left, (height - mask.shape[0]) / 2.0)

    # To 2000 x 282: average blocks down to 10 x 10 per design pixel first, then squeeze.
    reduced = art.reduce(layer, S // 10)
    squeezed = np.asarray(art.to_image(reduced).resize((OUT_WIDTH, OUT_HEIGHT), Image.LANCZOS), dtype=np.float32) / 255.0
    squeezed[..., :3] *= squeezed[..., 3:4]
    softened = art.soften(squeezed, [1] * 7, [1] * 5)
    art.save_png(art.to_image(softened), os.path.join(out_dir, "about_logo.png"))


if __name__ == "__main__":
    main()
