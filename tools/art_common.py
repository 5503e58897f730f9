"""Helpers shared by the editor art generators (knob strip, background, about logo).

Everything is drawn with numpy at a multiple of the final size and reduced by box
averaging, which gives clean anti-aliased edges and the same bytes on every run.
Needs python3-numpy and python3-pil (Debian packages).
"""
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

# The font the build embeds; the background draws its texts with the same face.
FONT_DIR = "/usr/share/fonts/truetype/lato"
TEXT_FONT = os.path.join(FONT_DIR, "Lato-Medium.ttf")
TITLE_FONT = os.path.join(FONT_DIR, "Lato-Bold.ttf")
HEAVY_FONT = os.path.join(FONT_DIR, "Lato-Black.ttf")

RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")

# Palette (linear 0..1 sRGB triples).
ORANGE = (0xF4 / 255.0, 0x82 / 255.0, 0x00 / 255.0)
TEAL = (0x17 / 255.0, 0x78 / 255.0, 0x8B / 255.0)
WHITE = (1.0, 1.0, 1.0)


def hex_colour(value):
    return ((value >> 16 & 255) / 255.0, (value >> 8 & 255) / 255.0, (value & 255) / 255.0)


def coverage_from_distance(distance, pixel):
    """Anti-aliased coverage of a shape from its signed distance (negative inside)."""
    return np.clip(0.5 - distance / pixel, 0.0, 1.0)


def pixel_grid(width, height, scale, origin_x=0.0, origin_y=0.0):
    """Sample positions (pixel centres) of a canvas with `scale` samples per unit."""
    xs = (np.arange(width, dtype=np.float32) + 0.5) / scale - origin_x
    ys = (np.arange(height, dtype=np.float32) + 0.5) / scale - origin_y
    return np.meshgrid(xs, ys)


def segment_distance(x, y, start, end, width):
    """Signed distance from the points (x, y) to a line segment with round caps."""
    (ax, ay), (bx, by) = start, end
    px, py = x - ax, y - ay
    dx, dy = bx - ax, by - ay
    h = np.clip((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0)
    return np.hypot(px - dx * h, py - dy * h) - width / 2.0


def polar_point(angle, radius, cx=0.0, cy=0.0):
    """The point at `angle` (radians clockwise from twelve o'clock) and `radius`."""
    return cx + np.sin(angle) * radius, cy - np.cos(angle) * radius


def arc_distance(x, y, start, end, radius, width, cx=0.0, cy=0.0):
    """Signed distance to an arc band with round caps, clockwise from angle start to end
    (radians from twelve o'clock, both within -pi..pi)."""
    angle = np.arctan2(x - cx, -(y - cy))
    inside = (angle >= start) & (angle <= end)
    band = np.abs(np.hypot(x - cx, y - cy) - radius) - width / 2.0
    (sx, sy), (ex, ey) = polar_point(start, radius, cx, cy), polar_point(end, radius, cx, cy)
    caps = np.minimum(np.hypot(x - sx, y - sy), np.hypot(x - ex, y - ey)) - width / 2.0
    return np.where(inside, np.minimum(band, caps), caps)


def new_layer(height, width):
    """Premultiplied RGBA float canvas, fully transparent."""
    return np.zeros((height, width, 4), dtype=np.float32)


def paint(layer, colour, alpha):
    """Composites a flat colour with per-pixel alpha over a premultiplied layer."""
    a = np.asarray(alpha, dtype=np.float32)
    if np.ndim(colour) == 1 or isinstance(colour, tuple):
        rgb = np.asarray(colour, dtype=np.float32)[None, None, :] * a[..., None]
    else:
        rgb = np.asarray(colour, dtype=np.float32) * a[..., None]
    keep = (1.0 - a)[..., None]
    layer[..., :3] = rgb + layer[..., :3] * keep
    layer[..., 3] = a + layer[..., 3] * keep[..., 0]


def reduce(layer, factor):
    """Box-averages a premultiplied layer by an integer factor."""
    h, w, c = layer.shape
    return layer.reshape(h // factor, factor, w // factor, factor, c).mean(axis=(1, 3))


def soften(layer, kernel_x, kernel_y):
    """Filters a premultiplied layer with two centred 1-D kernels (odd lengths).

    Pictures that the editor draws far smaller than their size (the framework samples
    only the four nearest pixels) get their edges spread over about one shown pixel
    this way, so that they still look anti-aliased there.
    """
    out = layer
    for axis, kernel in ((1, kernel_x), (0, kernel_y)):
        weights = np.asarray(kernel, dtype=np.float32)
        weights /= weights.sum()
        half = len(weights) // 2
        pad = [(0, 0)] * 3
        pad[axis] = (half, half)
        padded = np.pad(out, pad, mode="constant")
        n = out.shape[axis]
        acc = np.zeros_like(out)
        for i, w in enumerate(weights):
            acc += w * np.take(padded, np.arange(i, i + n), axis=axis)
        out = acc
    return out


def to_image(layer):
    """Premultiplied float layer to a straight-alpha 8-bit RGBA image."""
    alpha = layer[..., 3:4]
    rgb = np.where(alpha > 1e-6, layer[..., :3] / np.maximum(alpha, 1e-6), 0.0)
    out = np.concatenate([rgb, alpha], axis=-1)
    out = np.clip(np.round(out * 255.0), 0, 255).astype(np.uint8)
    # Fully transparent pixels carry no colour, which keeps the files small.
    out[out[..., 3] == 0] = 0
    return Image.fromarray(out, "RGBA")


def text_mask(text, font_path, size_px, tracking_px=0.0):
    """Renders text into a float coverage mask (0..1) at the given pixel size.

    Returns the mask and the baseline offset from the mask's top. Letters are set
    one by one so that tracking (extra space between letters) can be added.
    """
    font = ImageFont.truetype(font_path, size=int(round(size_px)))
    ascent, descent = font.getmetrics()
    advances = []
    for ch in text:
        advances.append(font.getlength(ch))
    width = int(np.ceil(sum(advances) + tracking_px * max(0, len(text) - 1))) + 4
    height = ascent + descent + 4
    image = Image.new("L", (width, height), 0)
    draw = ImageDraw.Draw(image)
    x = 2.0
    for ch, advance in zip(text, advances):
        draw.text((x, 2), ch, font=font, fill=255)
        x += advance + tracking_px
    mask = np.asarray(image, dtype=np.float32) / 255.0
    # Trim to the inked columns so centring is optical, not by advance widths.
    cols = np.where(mask.max(axis=0) > 0)[0]
    if len(cols):
        mask = mask[:, cols[0]:cols[-1] + 1]
    return mask, ascent + 2


def stamp(layer, mask, colour, x, top, opacity=1.0):
    """Composites a coverage mask onto the layer with its top-left at (x, top)."""
    h, w = mask.shape
    x0, y0 = int(round(x)), int(round(top))
    region = layer[y0:y0 + h, x0:x0 + w]
    paint(region, colour, mask[:region.shape[0], :region.shape[1]] * opacity)


def save_png(image, path):
    image.save(path, format="PNG", optimize=True, compress_level=9)
