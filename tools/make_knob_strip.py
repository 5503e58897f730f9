#!/usr/bin/python3
"""Draws the knob strip: 256 frames of 128 x 128 stacked vertically (128 x 32768 RGBA PNG).

Frame 0 (top) shows the lowest value, the last frame the highest, over a 270 degree
sweep from seven to five o'clock. Each frame is a dark neutral knob body with a light
pointer, inside an orange value arc on a dark track. The editor shows the frames at
40 x 40 design pixels, so the pointer and the arc are drawn bold enough to read there.

Usage: tools/make_knob_strip.py [output folder]   (default: resources/)
Needs python3-numpy and python3-pil. The output is deterministic.
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import art_common as art  # noqa: E402

FRAME = 128
FRAMES = 256
OVERSAMPLE = 4
SWEEP_START = math.radians(-135.0)
SWEEP_END = math.radians(135.0)

# Geometry in frame pixels (128 x 128 frame, centre 64, 64).
ARC_RADIUS = 55.5
ARC_WIDTH = 9.0
BODY_RADIUS = 43.0
POINTER_INNER = 15.0
POINTER_OUTER = 40.0
POINTER_WIDTH = 7.5

TRACK = art.hex_colour(0x11161A)
POINTER = art.hex_colour(0xF6F4F0)


X, Y = art.pixel_grid(FRAME * OVERSAMPLE, FRAME * OVERSAMPLE, OVERSAMPLE, FRAME / 2.0, FRAME / 2.0)
R = np.hypot(X, Y)
PIXEL = 1.0 / OVERSAMPLE


def static_layers():
    """The parts that do not move: shadow, arc track and the knob body."""
    layer = art.new_layer(*R.shape)

    # Soft contact shadow under the body, slightly below centre.
    shadow_r = np.hypot(X, Y - 2.5)
    shadow = np.clip(1.0 - (shadow_r - BODY_RADIUS + 2.0) / 7.0, 0.0, 1.0) ** 2 * 0.55
    art.paint(layer, (0.0, 0.0, 0.0), shadow)

    art.paint(layer, TRACK, art.coverage_from_distance(art.arc_distance(X, Y, SWEEP_START, SWEEP_END, ARC_RADIUS, ARC_WIDTH), PIXEL))

    # Body: a slate cone lit from above, with a bright rim on top and a darker skirt.
    body = art.coverage_from_distance(R - BODY_RADIUS, PIXEL)
    light = np.clip(0.5 - Y / (2.0 * BODY_RADIUS), 0.0, 1.0)  # 1 at the top, 0 at the bottom
    top = np.array(art.hex_colour(0x56626A), dtype=np.float32)
    bottom = np.array(art.hex_colour(0x1F262B), dtype=np.float32)
    shade = bottom[None, None, :] + (top - bottom)[None, None, :] * light[..., None] ** 1.3
    art.paint(layer, shade, body)

    # Cap: a flat, slightly lighter face inside a thin bevel.
    cap = art.coverage_from_distance(R - (BODY_RADIUS - 5.0), PIXEL)
    cap_top = np.array(art.hex_colour(0x434D54), dtype=np.float32)
    cap_bottom = np.array(art.hex_colour(0x2B3338), dtype=np.float32)
    cap_shade = cap_bottom[None, None, :] + (cap_top - cap_bottom)[None, None, :] * light[..., None]
    art.paint(layer, cap_shade, cap)

    # Rim highlight: a thin light ring, strongest at the top.
    rim = art.coverage_from_distance(np.abs(R - (BODY_RADIUS - 0.8)) - 0.8, PIXEL)
    art.paint(layer, (1.0, 1.0, 1.0), rim * (0.05 + 0.30 * light ** 2))
    return layer


def frame(static, t):
    layer = static.copy()
    angle = SWEEP_START + (SWEEP_END - SWEEP_START) * t

    arc = art.coverage_from_distance(art.arc_distance(X, Y, SWEEP_START, angle, ARC_RADIUS, ARC_WIDTH), PIXEL)
    art.paint(layer, art.ORANGE, arc)

    pointer = art.segment_distance(X, Y, art.polar_point(angle, POINTER_INNER), art.polar_point(angle, POINTER_OUTER), POINTER_WIDTH)
    art.paint(layer, POINTER, art.coverage_from_distance(pointer, PIXEL))
    # Shown at 40 x 40, a frame is sampled about every third pixel: a light blur keeps
    # its edges smooth there and costs little sharpness at 80 x 80.
    return art.soften(art.reduce(layer, OVERSAMPLE), [1, 2, 1], [1, 2, 1])


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else art.RESOURCES
    static = static_layers()
    strip = np.zeros((FRAME * FRAMES, FRAME, 4), dtype=np.float32)
    for i in range(FRAMES):
        strip[i * FRAME:(i + 1) * FRAME] = frame(static, i / (FRAMES - 1))
    art.save_png(art.to_image(strip), os.path.join(out_dir, "knob_strip.png"))


if __name__ == "__main__":
    main()
