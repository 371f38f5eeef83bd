#!/usr/bin/python3
"""Draws the program's icon and writes it as one .ico file.

The mark is a white lightning bolt on a rounded square in the accent red. It is drawn from its
outline at each size (not scaled down from the large image), with exact horizontal coverage on
a few sub-rows per pixel for smooth edges. The file holds ten images: 256 pixels square at 32 bits
stored as PNG, and 48, 32 and 16 pixels square at 4, 8 and 32 bits stored as bitmaps, with the
palettes and AND masks that older consumers read.

Usage: make_icon.py OUTPUT.ico [PREVIEW.png]
Only the standard library is used, so any Python 3 builds it.
"""
import math
import struct
import sys
import zlib

RED = (0xE5, 0x39, 0x35)
WHITE = (0xFF, 0xFF, 0xFF)

# The bolt's outline on the unit square, y downwards, clockwise.
BOLT = [(0.45, 0.10), (0.67, 0.10), (0.55, 0.40), (0.71, 0.40),
        (0.37, 0.90), (0.45, 0.54), (0.29, 0.54)]

SUBROWS = 8


def add_span(row, left, right, weight):
    """Adds the horizontal overlap of [left, right) with each pixel of row, times weight."""
    left = max(left, 0.0)
    right = min(right, float(len(row)))
    if right <= left:
        return
    first, last = int(math.floor(left)), int(math.ceil(right)) - 1
    for x in range(first, last + 1):
        row[x] += (min(right, x + 1) - max(left, x)) * weight


def square_span(y, size, margin, radius):
    """The rounded square's horizontal extent at height y, or None."""
    top, bottom = margin, size - margin
    if y < top or y >= bottom:
        return None
    inset = 0.0
    if y < top + radius:
        dy = top + radius - y
        inset = radius - math.sqrt(max(radius * radius - dy * dy, 0.0))
    elif y > bottom - radius:
        dy = y - (bottom - radius)
        inset = radius - math.sqrt(max(radius * radius - dy * dy, 0.0))
    return margin + inset, size - margin - inset


def polygon_spans(y, points):
    """Even-odd spans of a polygon at height y."""
    crossings = []
    for i, (x0, y0) in enumerate(points):
        x1, y1 = points[(i + 1) % len(points)]
        if (y0 <= y < y1) or (y1 <= y < y0):
            crossings.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
    crossings.sort()
    return list(zip(crossings[0::2], crossings[1::2]))


def render(size):
    """RGBA rows of the mark at size x size, straight (not premultiplied) alpha."""
    margin = round(size / 32)
    radius = size * 0.22
    inner = size - 2 * margin
    # Small sizes get a slightly larger bolt, so that it stays legible at 16 pixels.
    grow = 1.08 if size <= 16 else 1.0
    bolt = [(margin + inner * (0.5 + (x - 0.5) * grow), margin + inner * (0.5 + (y - 0.5) * grow))
            for x, y in BOLT]
    rows = []
    for py in range(size):
        square = [0.0] * size
        mark = [0.0] * size
        for sub in range(SUBROWS):
            y = py + (sub + 0.5) / SUBROWS
            span = square_span(y, size, margin, radius)
            if span:
                add_span(square, span[0], span[1], 1.0 / SUBROWS)
            for left, right in polygon_spans(y, bolt):
                add_span(mark, left, right, 1.0 / SUBROWS)
        row = []
        for cover, white in zip(square, mark):
            alpha = min(cover, 1.0)
            t = min(white / cover, 1.0) if cover > 0 else 0.0
            rgb = tuple(round(r + (w - r) * t) for r, w in zip(RED, WHITE))
            row.append(rgb + (round(alpha * 255),))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def palette(count):
    """Black for masked pixels, then the blend from red to white in count - 1 steps."""
    steps = count - 1
    colours = [(0, 0, 0)]
    for k in range(steps):
        t = k / (steps - 1)
        colours.append(tuple(round(r + (w - r) * t) for r, w in zip(RED, WHITE)))
    return colours


def nearest(colours, rgb):
    return min(range(1, len(colours)),
               key=lambda i: sum((a - b) * (a - b) for a, b in zip(colours[i], rgb)))


def pack_bits(values, bits):
    """One bottom-up bitmap row: values packed most significant first, padded to 32 bits."""
    out = bytearray()
    acc, filled = 0, 0
    for v in values:
        acc = (acc << bits) | v
        filled += bits
        if filled == 8:
            out.append(acc)
            acc, filled = 0, 0
    if filled:
        out.append(acc << (8 - filled))
    while len(out) % 4:
        out.append(0)
    return bytes(out)


def bitmap(rows, bits):
    size = len(rows)
    colours = palette(1 << bits) if bits <= 8 else []
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, len(colours), 0)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    colour_rows, mask_rows = [], []
    for row in reversed(rows):
        if bits == 32:
            data = bytearray()
            for r, g, b, a in row:
                data += bytes((b, g, r, a))
            colour_rows.append(bytes(data))
            mask = [1 if a == 0 else 0 for *_, a in row]
        else:
            opaque = [a >= 128 for *_, a in row]
            indexes = [nearest(colours, (r, g, b)) if keep else 0 for (r, g, b, _), keep in zip(row, opaque)]
            colour_rows.append(pack_bits(indexes, bits))
            mask = [0 if keep else 1 for keep in opaque]
        mask_rows.append(pack_bits(mask, 1))
    return header + table + b"".join(colour_rows) + b"".join(mask_rows)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    large = render(256)
    images = [(256, 32, png(large))]
    for size in (48, 32, 16):
        rows = render(size)
        for bits in (4, 8, 32):
            images.append((size, bits, bitmap(rows, bits)))

    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries, blobs = b"", b""
    for size, bits, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 16 if bits == 4 else 0, 0, 1, bits,
                               len(data), offset)
        blobs += data
        offset += len(data)
    with open(sys.argv[1], "wb") as out:
        out.write(directory + entries + blobs)
    if len(sys.argv) == 3:
        with open(sys.argv[2], "wb") as out:
            out.write(png(large))


if __name__ == "__main__":
    main()
