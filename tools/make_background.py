#!/usr/bin/python3
"""Draws the main panel's background: 1600 x 356 RGBA PNG, twice the panel's 800 x 178.

The editor stretches the picture into the 800 x 178 panel, so at window scale 2 every
picture pixel meets one screen pixel. It shows the product name, the knob names under
their knobs, dark plain boxes under the value labels, and recesses for the round meter
and the bypass lamp. All positions below are the panel's own design pixels.

Usage: tools/make_background.py [output folder]   (default: resources/)
Needs python3-numpy, python3-pil and the Lato fonts (fonts-lato). Deterministic.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import art_common as art  # noqa: E402

WIDTH, HEIGHT = 800, 178
OUTPUT_SCALE = 2          # picture pixels per design pixel
OVERSAMPLE = 2            # drawn at this multiple of the picture, then averaged
S = OUTPUT_SCALE * OVERSAMPLE

# (name, knob box) and value label boxes, design pixels.
KNOBS = [
    ("INPUT", (86, 104, 40, 40)),
    ("PRE-DELAY", (184, 104, 40, 40)),
    ("SIZE", (380, 104, 40, 40)),
    ("DENSITY", (257, 39, 40, 40)),
    ("DECAY", (504, 39, 40, 40)),
    ("MIX", (576, 104, 40, 40)),
    ("OUTPUT", (674, 104, 40, 40)),
]
VALUE_LABELS = [
    (131, 115, 50, 22),
    (202, 50, 53, 22),
    (239, 121, 29, 12),
    (439, 121, 24, 11),
    (559, 56, 29, 9),
    (530, 121, 35, 10),
    (626, 121, 35, 10),
]
METER = (386, 45, 28, 28)
LAMP = (271, 101, 60, 60)

PANEL_TOP = art.hex_colour(0x2A3337)
PANEL_BOTTOM = art.hex_colour(0x1A2023)
RECESS = art.hex_colour(0x0B0F11)
LABEL_BOX = art.hex_colour(0x0E1315)
NAME_TEXT = art.hex_colour(0xC4CDD1)
TITLE_TEXT = art.hex_colour(0xF2F4F5)
ACCENT = art.hex_colour(0x4FA9BA)


def canvas_grid():
    ys = (np.arange(HEIGHT * S, dtype=np.float32) + 0.5) / S
    xs = (np.arange(WIDTH * S, dtype=np.float32) + 0.5) / S
    return np.meshgrid(xs, ys)


X, Y = canvas_grid()
PIXEL = 1.0 / S


def rounded_box_distance(box, radius):
    x, y, w, h = box
    cx, cy = x + w / 2.0, y + h / 2.0
    qx = np.abs(X - cx) - (w / 2.0 - radius)
    qy = np.abs(Y - cy) - (h / 2.0 - radius)
    outside = np.hypot(np.maximum(qx, 0.0), np.maximum(qy, 0.0))
    return outside + np.minimum(np.maximum(qx, qy), 0.0) - radius


def circle_distance(cx, cy, radius):
    return np.hypot(X - cx, Y - cy) - radius


def draw_panel(layer):
    t = (Y / HEIGHT)[..., None]
    top = np.array(PANEL_TOP, dtype=np.float32)
    bottom = np.array(PANEL_BOTTOM, dtype=np.float32)
    art.paint(layer, top + (bottom - top) * t, np.ones_like(X))
    # A faint darkening towards the sides gives the plate some depth.
    art.paint(layer, (0.0, 0.0, 0.0), np.clip((np.abs(X - 400.0) / 400.0) ** 2.5, 0.0, 1.0) * 0.22)
    # A light edge under the preset bar and a groove under the title band that
    # fades out towards the sides.
    art.paint(layer, (1.0, 1.0, 1.0), art.coverage_from_distance(np.abs(Y - 0.5) - 0.5, PIXEL) * 0.07)
    fade = np.clip(1.0 - np.abs(X - 400.0) / 390.0, 0.0, 1.0) ** 0.5
    art.paint(layer, (0.0, 0.0, 0.0), art.coverage_from_distance(np.abs(Y - 34.5) - 0.5, PIXEL) * fade * 0.35)
    art.paint(layer, (1.0, 1.0, 1.0), art.coverage_from_distance(np.abs(Y - 35.5) - 0.5, PIXEL) * fade * 0.05)


def draw_recess(layer, cx, cy, radius):
    """A round dark well with a shadowed top edge and a light lower lip."""
    art.paint(layer, (1.0, 1.0, 1.0), art.coverage_from_distance(circle_distance(cx, cy + 0.6, radius + 0.6), PIXEL) * 0.08)
    art.paint(layer, RECESS, art.coverage_from_distance(circle_distance(cx, cy, radius), PIXEL))
    inner = np.clip(1.0 - (radius - np.hypot(X - cx, Y - cy - 1.5)) / 3.0, 0.0, 1.0)
    art.paint(layer, (0.0, 0.0, 0.0), inner * art.coverage_from_distance(circle_distance(cx, cy, radius), PIXEL) * 0.6)


def draw_label_box(layer, box):
    x, y, w, h = box
    padded = (x - 3, y - 2, w + 6, h + 4)
    art.paint(layer, (1.0, 1.0, 1.0), art.coverage_from_distance(rounded_box_distance((padded[0], padded[1] + 0.6, padded[2], padded[3]), 3.0), PIXEL) * 0.07)
    art.paint(layer, LABEL_BOX, art.coverage_from_distance(rounded_box_distance(padded, 3.0), PIXEL))


def draw_text(layer, text, font, size, centre_x, top, colour, tracking=0.0, left=None):
    mask, _ = art.text_mask(text, font, size * S, tracking * S)
    x = left * S if left is not None else centre_x * S - mask.shape[1] / 2.0
    art.stamp(layer, mask, colour, x, top * S)
    return mask.shape[1] / S


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else art.RESOURCES
    layer = art.new_layer(HEIGHT * S, WIDTH * S)
    draw_panel(layer)

    draw_recess(layer, METER[0] + METER[2] / 2.0, METER[1] + METER[3] / 2.0, 17.0)
    draw_recess(layer, LAMP[0] + LAMP[2] / 2.0, LAMP[1] + LAMP[3] / 2.0, 24.0)
    for box in VALUE_LABELS:
        draw_label_box(layer, box)

    # Product name, top left; the maker at the top right.
    title_width = draw_text(layer, "Kestrova", art.TITLE_FONT, 22.0, 0, 4.0, TITLE_TEXT, tracking=0.3, left=20)
    draw_text(layer, "REVERB", art.TEXT_FONT, 8.0, 0, 14.5, ACCENT, tracking=1.6, left=20 + title_width + 9)
    draw_text(layer, "ORVANDT", art.TEXT_FONT, 7.5, 0, 14.5, NAME_TEXT, tracking=1.6, left=713)

    for name, (x, y, w, h) in KNOBS:
        draw_text(layer, name, art.TEXT_FONT, 7.5, x + w / 2.0, y + h + 2.0, NAME_TEXT, tracking=0.9)

    # The meter's legend under its well: teal rings show the input, orange the output.
    meter_centre = METER[0] + METER[2] / 2.0
    legend_top = METER[1] + METER[3] + 6.0
    for colour, label, dot_x in ((art.TEAL, "IN", meter_centre - 19.0), (art.ORANGE, "OUT", meter_centre + 3.0)):
        dot = art.coverage_from_distance(circle_distance(dot_x, legend_top + 3.6, 2.0), PIXEL)
        art.paint(layer, colour, dot)
        draw_text(layer, label, art.TEXT_FONT, 7.0, 0, legend_top, NAME_TEXT, tracking=0.7, left=dot_x + 4.0)

    # The lamp is lit while the effect runs.
    draw_text(layer, "ACTIVE", art.TEXT_FONT, 7.0, LAMP[0] + LAMP[2] / 2.0, LAMP[1] + LAMP[3] + 1.0, NAME_TEXT, tracking=0.9)

    image = art.to_image(art.reduce(layer, OVERSAMPLE))
    art.save_png(image, os.path.join(out_dir, "background.png"))


if __name__ == "__main__":
    main()
