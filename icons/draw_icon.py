#!/usr/bin/env python3
"""Draws the Ferrowind icon and writes every icon file the program and its
package use, plus the 32 x 32 window icon as a C++ source.

Only the Python standard library is needed; the outputs are committed, so the
build never runs this.  Run it again after changing the geometry below:

    python3 icons/draw_icon.py
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

TILE = (0x12, 0x12, 0x12)
LEFT = (0xCB, 0xD5, 0xE1)
RIGHT = (0xFF, 0xFF, 0xFF)
CORNER_RADIUS = 7.0  # in 32-pixel units
SEAM_SHADE = 0.28  # how far the seam columns lean from the tile to their half

# The emblem's left half, by row of the 32 x 32 grid: the leftmost column that
# the half fills; it always reaches column 14, next to the seam.  The right
# half is the mirror image (column c <-> 31 - c).  Rows 23 to 26 are the two
# points below, one under each half, ending at column POINT_INNER.
EMBLEM_ROWS = {
    5: 14, 6: 13, 7: 12,
    8: 11, 9: 11, 10: 11,
    11: 10, 12: 9, 13: 7, 14: 6, 15: 5, 16: 4,
    17: 6, 18: 6, 19: 6,
    20: 7, 21: 9, 22: 11,
}
POINT_ROWS = {23: (10, 13), 24: (11, 13), 25: (11, 12), 26: (12, 12)}
SEAM_COLUMNS = (15, 16)
EMBLEM_FIRST_ROW, EMBLEM_LAST_ROW = 5, 26


def left_span(row):
    """Columns [first, last] of the left half on a row of the 32 grid, or None."""
    if row in EMBLEM_ROWS:
        return EMBLEM_ROWS[row], 14
    return POINT_ROWS.get(row)


def outline():
    """The smooth outline of the left half through the middle of each row's
    outer edge; it only adds the partly covered pixels along the edges."""
    rows = sorted(set(EMBLEM_ROWS) | set(POINT_ROWS))
    outer = [(left_span(r)[0], r + 0.5) for r in rows]
    inner_points = [(left_span(r)[1] + 1.0, r + 0.5) for r in reversed(rows)]
    top = [(15.0, float(rows[0]))]
    bottom = [(float(left_span(rows[-1])[0]) + 0.5, float(rows[-1]) + 1.0)]
    return top + outer + bottom + inner_points


def inside_polygon(x, y, poly):
    hit = False
    j = len(poly) - 1
    for i, (xi, yi) in enumerate(poly):
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


LEFT_OUTLINE = outline()


def in_left_half(x, y, on_grid):
    """Is the point (in 32-grid units) on the emblem's left half?  On the
    32-pixel grid the row table's pixels are filled whole; larger sizes draw
    the smooth outline alone."""
    if on_grid:
        row, col = int(y), int(x)
        span = left_span(row)
        if span and span[0] <= col <= span[1]:
            return True
    return x < 15.0 and inside_polygon(x, y, LEFT_OUTLINE)


def in_tile(x, y):
    r = CORNER_RADIUS
    cx = min(max(x, r), 32.0 - r)
    cy = min(max(y, r), 32.0 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def render(size, samples=8):
    """Straight-alpha RGBA rows of the icon at size x size pixels."""
    unit = 32.0 / size
    on_grid = size == 32
    pixels = bytearray()
    for py in range(size):
        for px in range(size):
            tile = left = right = 0
            for sy in range(samples):
                y = (py + (sy + 0.5) / samples) * unit
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * unit
                    if not in_tile(x, y):
                        continue
                    tile += 1
                    if in_left_half(x, y, on_grid):
                        left += 1
                    elif in_left_half(32.0 - x, y, on_grid):
                        right += 1
            total = samples * samples
            if tile == 0:
                pixels += bytes((0, 0, 0, 0))
                continue
            colour = [c * (tile - left - right) for c in TILE]
            for part, count in ((LEFT, left), (RIGHT, right)):
                for i in range(3):
                    colour[i] += part[i] * count
            colour = tuple(round(c / tile) for c in colour)
            colour = shade_seam(colour, px * unit, py * unit, unit)
            alpha = round(255 * tile / total)
            pixels += bytes(colour + (alpha,))
    return bytes(pixels)


def shade_seam(colour, x, y, unit):
    """The two middle columns are tile-dark, leaning slightly to their half."""
    cx = x + unit / 2
    if not (SEAM_COLUMNS[0] <= cx < SEAM_COLUMNS[1] + 1):
        return colour
    row = int(y + unit / 2)
    if not (EMBLEM_FIRST_ROW <= row <= EMBLEM_LAST_ROW) or left_span(row) is None:
        return colour
    half = LEFT if cx < 16.0 else RIGHT
    return mix(TILE, half, SEAM_SHADE)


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
