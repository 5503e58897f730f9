#!/usr/bin/env python3
"""Draws the two bypass lamp images (250 x 250 RGBA PNG) with the standard library only.

bypass_off.png: a lit orange lamp with a soft glow (the effect is running).
bypass_on.png:  an unlit pale lamp (the effect is bypassed).

The output is deterministic: running the script again gives the same bytes.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 250


def write_png(path, pixels):
    raw = bytearray()
    for y in range(SIZE):
        raw.append(0)  # filter type: none
        for x in range(SIZE):
            raw.extend(pixels[y * SIZE + x])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def smoothstep(edge0, edge1, x):
    t = max(0.0, min(1.0, (x - edge0) / (edge1 - edge0)))
    return t * t * (3.0 - 2.0 * t)


def over(dst, src):
    """Composites premultiplied-free RGBA float src over dst."""
    sr, sg, sb, sa = src
    dr, dg, db, da = dst
    out_a = sa + da * (1.0 - sa)
    if out_a <= 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = lambda s, d: (s * sa + d * da * (1.0 - sa)) / out_a
    return (mix(sr, dr), mix(sg, dg), mix(sb, db), out_a)


def lamp(lit):
    centre = (SIZE - 1) / 2.0
    lamp_radius = 70.0
    rim_width = 9.0
    pixels = []
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x - centre, y - centre
            r = math.hypot(dx, dy)
            colour = (0.0, 0.0, 0.0, 0.0)

            if lit:
                # Glow: an orange halo falling off outside the lamp.
                glow = math.exp(-max(0.0, r - lamp_radius) / 22.0) * (1.0 - smoothstep(110.0, 124.0, r))
                colour = over(colour, (1.0, 0.5, 0.05, 0.55 * glow))

            # Metal rim.
            rim_alpha = 1.0 - smoothstep(lamp_radius + rim_width - 1.0, lamp_radius + rim_width + 1.0, r)
            shade = 0.55 + 0.25 * (-dy / (lamp_radius + rim_width))
            colour = over(colour, (shade * 0.8, shade * 0.8, shade * 0.82, rim_alpha))

            # Lens, lit from the top left.
            lens_alpha = 1.0 - smoothstep(lamp_radius - 1.0, lamp_radius + 1.0, r)
            if lens_alpha > 0.0:
                t = min(1.0, r / lamp_radius)
                hx, hy = dx + 25.0, dy + 28.0
                highlight = math.exp(-(hx * hx + hy * hy) / (2.0 * 18.0 * 18.0))
                if lit:
                    base = (1.0, 0.58 - 0.25 * t, 0.08 * (1.0 - t), 1.0)
                else:
                    base = (0.86 - 0.12 * t, 0.84 - 0.12 * t, 0.80 - 0.12 * t, 1.0)
                lens = tuple(min(1.0, c + 0.35 * highlight) for c in base[:3]) + (lens_alpha,)
                colour = over(colour, lens)

            pixels.append(bytes(int(round(max(0.0, min(1.0, c)) * 255.0)) for c in colour))
    return pixels


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    write_png(os.path.join(out_dir, "bypass_off.png"), lamp(True))
    write_png(os.path.join(out_dir, "bypass_on.png"), lamp(False))


if __name__ == "__main__":
    main()
