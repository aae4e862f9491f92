#!/usr/bin/env python3
"""Draws the Ferrowind icon and writes every icon file the program and its
package use, plus the 32 x 32 window icon as a C++ source.

The icon is vector geometry in units of the 32 x 32 grid: a dark tile with
rounded corners and a light emblem split down the middle by a dark seam.
Every size is drawn from the same shapes, each pixel coloured by the exact
area of each shape that falls inside it, so the 32-pixel image and the
larger ones are the same drawing.  On the 32-pixel grid the outline runs
through pixel corners wherever it can, which keeps the emblem's opaque rows
crisp; the generator checks them against the row table below.

Only the Python standard library is needed; the outputs are committed, so the
build never runs this.  Run it again after changing the geometry below:

    python3 icons/draw_icon.py
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

GRID = 32.0
TILE = (0x12, 0x12, 0x12)
LEFT = (0xCB, 0xD5, 0xE1)
RIGHT = (0xFF, 0xFF, 0xFF)

# The tile's corners are superellipse quarters: flatter than a circle where
# they meet the sides, so the curve fades in over more pixels.
CORNER_RADIUS = 11.25
CORNER_EXPONENT = 3.5
CORNER_SEGMENTS = 96

# The seam is the strip of the two middle columns.  Across it the emblem goes
# from the tile's colour on the centre line to this share of its half's
# colour at the seam's outer edges.
SEAM = (15.0, 17.0)
SEAM_EDGE = 0.56

# The emblem's left half, clockwise from the top point down the outer edge,
# round the point below and up the notch to the centre line.  The right half
# is its mirror image (x <-> 32 - x).
LEFT_OUTLINE = [
    (16.0, 4.0),    # top point, on the centre line
    (14.0, 5.0),
    (11.0, 8.0),    # shoulder
    (11.0, 10.0),
    (6.0, 15.0),
    (4.0, 16.0),    # wing tip, a short barb
    (4.0, 17.0),
    (6.0, 18.0),
    (6.0, 20.5),
    (9.0, 22.75),
    (12.25, 28.5),  # the point below
    (16.0, 22.75),  # top of the notch between the two points
]

# The opaque pixels of the left half on the 32-pixel grid, by row: the first
# and last column.  The drawing is checked against it.
LEFT_OPAQUE_ROWS = {
    5: (14, 14), 6: (13, 14), 7: (12, 14),
    8: (11, 14), 9: (11, 14), 10: (11, 14),
    11: (10, 14), 12: (9, 14), 13: (8, 14), 14: (7, 14), 15: (6, 14), 16: (4, 14),
    17: (6, 14), 18: (6, 14), 19: (6, 14),
    20: (7, 14), 21: (8, 14), 22: (10, 14),
    23: (10, 14), 24: (11, 13), 25: (11, 12), 26: (12, 12),
}


def mirror(poly):
    return [(GRID - x, y) for x, y in reversed(poly)]


def tile_outline():
    """The rounded square, clockwise, as a fine polygon."""
    r, n = CORNER_RADIUS, CORNER_EXPONENT
    quarter = []
    for i in range(CORNER_SEGMENTS + 1):
        t = (math.pi / 2) * i / CORNER_SEGMENTS
        quarter.append((r * math.cos(t) ** (2 / n), r * math.sin(t) ** (2 / n)))
    points = []
    # Each corner: the offset of its centre and the signs of its quarter.
    for cx, cy, sx, sy, rev in ((GRID - r, GRID - r, 1, 1, False), (r, GRID - r, -1, 1, True),
                                (r, r, -1, -1, False), (GRID - r, r, 1, -1, True)):
        q = list(reversed(quarter)) if rev else quarter
        points += [(cx + sx * dx, cy + sy * dy) for dx, dy in q]
    return points


def clip(poly, axis, bound, keep_low):
    """The part of a polygon on one side of an axis-parallel line."""
    out = []
    for i, b in enumerate(poly):
        a = poly[i - 1]
        a_in = a[axis] <= bound if keep_low else a[axis] >= bound
        b_in = b[axis] <= bound if keep_low else b[axis] >= bound
        if a_in != b_in:
            t = (bound - a[axis]) / (b[axis] - a[axis])
            out.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
        if b_in:
            out.append(b)
    return out


def strip(poly, axis, low, high):
    return clip(clip(poly, axis, low, False), axis, high, True) if poly else []


def area_and_mid_x(poly):
    """Area of a polygon and the x of its centroid."""
    twice = moment = 0.0
    for i, (x1, y1) in enumerate(poly):
        x0, y0 = poly[i - 1]
        cross = x0 * y1 - x1 * y0
        twice += cross
        moment += (x0 + x1) * cross
    if abs(twice) < 1e-12:
        return 0.0, 0.0
    return abs(twice) / 2, moment / (3 * twice)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def render(size):
    """Straight-alpha RGBA rows of the icon at size x size pixels."""
    scale = size / GRID

    def scaled(poly):
        return [(x * scale, y * scale) for x, y in poly]

    tile = scaled(tile_outline())
    seam_lo, seam_mid, seam_hi = SEAM[0] * scale, GRID / 2 * scale, SEAM[1] * scale
    left = scaled(LEFT_OUTLINE)
    right = scaled(mirror(LEFT_OUTLINE))
    # Each part: its polygon, and its colour at a given x (in pixels); the
    # colour is linear in x on each part, so the colour at a piece's centroid
    # times its area is the exact sum of colour over that piece.
    parts = [
        (clip(left, 0, seam_lo, True), lambda x: LEFT),
        (strip(left, 0, seam_lo, seam_mid),
         lambda x: mix(TILE, LEFT, SEAM_EDGE * (seam_mid - x) / (seam_mid - seam_lo))),
        (strip(right, 0, seam_mid, seam_hi),
         lambda x: mix(TILE, RIGHT, SEAM_EDGE * (x - seam_mid) / (seam_hi - seam_mid))),
        (clip(right, 0, seam_hi, False), lambda x: RIGHT),
    ]
    pixels = bytearray()
    for py in range(size):
        row_tile = strip(tile, 1, py, py + 1)
        row_parts = [(strip(poly, 1, py, py + 1), colour) for poly, colour in parts]
        row_parts = [(poly, colour, min(p[0] for p in poly), max(p[0] for p in poly))
                     for poly, colour in row_parts if poly]
        for px in range(size):
            covered, _ = area_and_mid_x(strip(row_tile, 0, px, px + 1))
            if covered <= 0.0:
                pixels += bytes((0, 0, 0, 0))
                continue
            rest = covered
            total = [0.0, 0.0, 0.0]
            for poly, colour, lo, hi in row_parts:
                if hi <= px or lo >= px + 1:
                    continue
                area, mid = area_and_mid_x(strip(poly, 0, px, px + 1))
                if area > 0.0:
                    rest -= area
                    for i, c in enumerate(colour(mid)):
                        total[i] += c * area
            for i in range(3):
                total[i] += TILE[i] * max(rest, 0.0)
            alpha = min(255, round(255 * covered))
            if alpha == 0:
                # A sliver too thin to show is clear, not a colour of its own.
                pixels += bytes((0, 0, 0, 0))
                continue
            rgb = tuple(min(255, max(0, round(c / covered))) for c in total)
            pixels += bytes(rgb + (alpha,))
    return bytes(pixels)


def opaque_rows(rgba, colour):
    """Row -> columns of the pixels that are exactly the opaque colour."""
    rows = {}
    for row in range(32):
        for col in range(32):
            if tuple(rgba[(row * 32 + col) * 4:(row * 32 + col) * 4 + 4]) == colour + (255,):
                rows.setdefault(row, []).append(col)
    return rows


def check_small(rgba):
    """The 32-pixel image keeps the row table, mirrored on the right."""
    expected = {row: list(range(a, b + 1)) for row, (a, b) in LEFT_OPAQUE_ROWS.items()}
    left = opaque_rows(rgba, LEFT)
    right = {row: sorted(31 - c for c in cols) for row, cols in opaque_rows(rgba, RIGHT).items()}
    if left != expected or right != expected:
        raise SystemExit("the drawing no longer matches LEFT_OPAQUE_ROWS:\n  left  %s\n  right %s"
                         % (left, right))


def png(size, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    stride = size * 4
    raw = b"".join(b"\x00" + rgba[y * stride:(y + 1) * stride] for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icns(entries):
    """Apple icon container with PNG payloads: entries of (type, png bytes)."""
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def ico(entries):
    """Windows icon container with PNG payloads: entries of (size, png bytes)."""
    head = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    directory, blobs = b"", b""
    for size, data in entries:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return head + directory + blobs


def cpp_source(rgba):
    lines = []
    for i in range(0, len(rgba), 16):
        lines.append("    " + ", ".join("0x%02x" % b for b in rgba[i:i + 16]) + ",")
    return (
        "// Generated by icons/draw_icon.py from the same drawing as icons/32x32.png;\n"
        "// do not edit.\n"
        '#include "context/app_icon_rgba.hpp"\n\n'
        "namespace ferrowind {\n\n"
        "extern const std::array<std::uint8_t, app_icon_side * app_icon_side * 4> app_icon_rgba = {\n"
        + "\n".join(lines) + "\n};\n\n}  // namespace ferrowind\n")


def write(path, data):
    mode = "w" if isinstance(data, str) else "wb"
    with open(path, mode) as out:
        out.write(data)


def main():
    small = render(32)
    assert len(small) == 4096
    check_small(small)
    png32 = png(32, small)
    png128 = png(128, render(128))
    png256 = png(256, render(256))
    write(os.path.join(HERE, "32x32.png"), png32)
    write(os.path.join(HERE, "128x128.png"), png128)
    write(os.path.join(HERE, "128x128@2x.png"), png256)
    write(os.path.join(HERE, "icon.icns"), icns([(b"icp5", png32), (b"ic07", png128), (b"ic08", png256)]))
    write(os.path.join(HERE, "icon.ico"), ico([(32, png32), (128, png128), (256, png256)]))
    write(os.path.join(ROOT, "context", "app_icon_rgba.cpp"), cpp_source(small))
    return 0


if __name__ == "__main__":
    sys.exit(main())
