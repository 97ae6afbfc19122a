#!/usr/bin/env python3
"""Draws the program's pictures and writes them into resources/.

    HAND-M.CUR                 the hand pointer shown over buttons (32x32, hotspot at the
                               fingertip), a Windows cursor file
    drag.ico                   the pointer shown while a list row is dragged (32x32), an icon file
    icons/quillmarsh-N.png     the application icon in the usual sizes

Everything is drawn from simple shapes with the standard library only, so running the script
again gives byte-identical files. Usage: scripts/make_resources.py [output folder]
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------------------------
# Shapes as signed distances (negative inside), drawn with supersampling.


def rounded_box(cx, cy, half_w, half_h, radius):
    def d(x, y):
        qx = abs(x - cx) - half_w + radius
        qy = abs(y - cy) - half_h + radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return d


def capsule(ax, ay, bx, by, radius):
    def d(x, y):
        px, py = x - ax, y - ay
        vx, vy = bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - radius

    return d


def circle(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def polygon(points):
    def d(x, y):
        n = len(points)
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            vx, vy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
            best = min(best, math.hypot(x - ax - vx * t, y - ay - vy * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * vx / (by - ay):
                inside = not inside
        return -best if inside else best

    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(shape, cut):
    return lambda x, y: max(shape(x, y), -cut(x, y))


class Canvas:
    """Straight-alpha RGBA pixels, painted over with coverage-weighted colours."""

    def __init__(self, size):
        self.size = size
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def fill(self, shape, rgb, alpha=1.0, samples=4, scale=1.0):
        """Paints shape (in drawing units; scale maps them to pixels) with rgb."""
        step = 1.0 / samples
        for py in range(self.size):
            for px in range(self.size):
                hits = 0
                for sy in range(samples):
                    for sx in range(samples):
                        x = (px + (sx + 0.5) * step) / scale
                        y = (py + (sy + 0.5) * step) / scale
                        if shape(x, y) <= 0.0:
                            hits += 1
                if hits:
                    self._over(px, py, rgb, alpha * hits / (samples * samples))

    def _over(self, px, py, rgb, a):
        p = self.pixels[py * self.size + px]
        out_a = a + p[3] * (1.0 - a)
        for i in range(3):
            p[i] = (rgb[i] * a + p[i] * p[3] * (1.0 - a)) / out_a
        p[3] = out_a

    def rgba_rows(self):
        """Rows from the top, each as bytes R, G, B, A."""
        rows = []
        for y in range(self.size):
            row = bytearray()
            for x in range(self.size):
                r, g, b, a = self.pixels[y * self.size + x]
                row += bytes(int(round(max(0.0, min(1.0, v)) * 255)) for v in (r, g, b, a))
            rows.append(bytes(row))
        return rows


def rgb(hex_colour):
    return tuple(int(hex_colour[i : i + 2], 16) / 255.0 for i in (1, 3, 5))


def outlined(canvas, shape, fill_rgb, line_rgb, line_width, scale=1.0):
    """The shape in line_rgb, with its inside, line_width in from the edge, in fill_rgb."""
    canvas.fill(shape, line_rgb, scale=scale)
    canvas.fill(lambda x, y: shape(x, y) + line_width, fill_rgb, scale=scale)


# ---------------------------------------------------------------------------------------------
# File formats.


def png_bytes(canvas):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in canvas.rgba_rows())
    header = struct.pack(">IIBBBBB", canvas.size, canvas.size, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def dib_bytes(canvas):
    """The image of an ICO or CUR entry: a 32-bit BGRA bitmap and its 1-bit AND mask."""
    size = canvas.size
    rows = canvas.rgba_rows()
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rows):  # bitmaps run from the bottom up
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = row[4 * x : 4 * x + 4]
            colour += bytes((b, g, r, a))
            if a == 0:  # transparent where the mask bit is set
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack(
        "<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0
    )
    return header + bytes(colour) + bytes(mask)


def icon_file(canvas, kind, hotspot=(0, 0)):
    """A one-image Windows icon (kind 1) or cursor (kind 2) file."""
    image = dib_bytes(canvas)
    size = canvas.size % 256  # 0 stands for 256
    if kind == 2:
        planes, bits = hotspot  # a cursor keeps its hotspot in these two fields
    else:
        planes, bits = 1, 32
    directory = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, planes, bits, len(image), 6 + 16)
    return directory + entry + image


# ---------------------------------------------------------------------------------------------
# The pictures.

BLACK = (0.0, 0.0, 0.0)
WHITE = (1.0, 1.0, 1.0)

# The fingertip of the hand pointer: the pixel that points.
HAND_HOTSPOT = (11, 1)


def hand_cursor():
    """A white pointing hand with a black outline, index finger up, as pointers usually are."""
    c = Canvas(32)
    index = capsule(11.5, 3.0, 11.5, 17.0, 2.5)
    middle = capsule(16.0, 12.5, 16.0, 19.0, 2.4)
    ring = capsule(20.3, 13.5, 20.3, 19.5, 2.3)
    little = capsule(24.4, 15.0, 24.4, 20.5, 2.2)
    palm = rounded_box(17.5, 22.5, 8.0, 6.5, 4.0)
    thumb = capsule(5.5, 17.0, 10.5, 24.5, 2.6)
    cuff = rounded_box(18.0, 28.5, 6.5, 2.6, 1.2)
    hand = union(index, middle, ring, little, palm, thumb, cuff)
    outlined(c, hand, WHITE, BLACK, 1.1)
    # Creases between the folded fingers and above the cuff.
    for x in (13.8, 18.2, 22.4):
        c.fill(capsule(x, 15.5, x, 19.0, 0.45), BLACK)
    c.fill(capsule(12.5, 26.0, 23.5, 26.0, 0.6), BLACK)
    return c


def drag_icon():
    """A list row lifted from a list, with arrows up and down: a row being moved."""
    c = Canvas(32)
    line = rgb("#2f3b45")
    for y in (5.5, 26.5):  # rows of the list above and below
        c.fill(rounded_box(16.0, y, 11.0, 1.6, 1.0), rgb("#a9b4bd"))
    row = rounded_box(16.0, 16.0, 12.5, 4.2, 1.6)
    outlined(c, row, rgb("#e6f1fb"), line, 1.2)
    c.fill(rounded_box(14.0, 16.0, 7.5, 0.9, 0.5), rgb("#3d7cc9"))
    up = polygon([(27.0, 7.5), (23.0, 11.0), (31.0, 11.0)])
    down = polygon([(27.0, 24.5), (23.0, 21.0), (31.0, 21.0)])
    c.fill(up, line)
    c.fill(down, line)
    return c


def application_icon(size):
    """A teal tile with a white sheet whose grid shrinks towards one corner, and a quill."""
    c = Canvas(size)
    s = size / 64.0  # drawn on a 64-unit square
    tile = rounded_box(32.0, 32.0, 30.0, 30.0, 12.0)
    c.fill(tile, rgb("#1f7a6d"), scale=s)
    c.fill(lambda x, y: tile(x, y) + 2.0, rgb("#2a9384"), scale=s)
    sheet = rounded_box(27.0, 35.0, 16.0, 18.0, 2.5)
    c.fill(sheet, WHITE, scale=s)
    grid = rgb("#9dc9c1")
    if size >= 24:
        for x in (21.0, 29.0, 37.0):
            c.fill(rounded_box(x, 35.0, 0.7, 15.0, 0.3), grid, scale=s)
        for y in (25.0, 33.0, 41.0):
            c.fill(rounded_box(27.0, y, 13.0, 0.7, 0.3), grid, scale=s)
    # The filled block in the top left corner: what is left after shrinking.
    c.fill(rounded_box(17.0, 21.0, 3.5, 3.5, 0.8), rgb("#f2b33d"), scale=s)
    # A quill laid across the sheet, its nib at the lower left.
    vane = polygon([(56.0, 6.0), (50.0, 8.0), (30.0, 40.0), (33.0, 43.0), (58.0, 13.0)])
    c.fill(vane, rgb("#f7f3e8"), scale=s)
    c.fill(capsule(56.5, 7.5, 27.0, 47.0, 1.0), rgb("#5b4636"), scale=s)
    c.fill(polygon([(29.0, 44.0), (25.0, 51.0), (26.5, 45.5)]), rgb("#2f3b45"), scale=s)
    return c


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources")
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)

    def write(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")

    write("HAND-M.CUR", icon_file(hand_cursor(), 2, HAND_HOTSPOT))
    write("drag.ico", icon_file(drag_icon(), 1))
    for size in (16, 24, 32, 48, 64, 128, 256):
        write(f"icons/quillmarsh-{size}.png", png_bytes(application_icon(size)))


if __name__ == "__main__":
    main()
