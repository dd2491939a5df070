#!/usr/bin/env python3
"""Draws Tarnwick's icon and writes it as a Windows .ico file or as one PNG.

The picture is a text sheet with three value lines and a green badge with a
plus sign: numbers from files, added up. Shapes are signed distance fields,
so every size is drawn from the same shapes with smooth edges.

Images: 16, 24, 32, 48 and 64 pixels with 8-bit colour (a fixed palette and
a transparency mask) and 16, 24, 32, 48, 64, 128 and 256 pixels with 32-bit
colour (alpha); the 256-pixel one is stored as PNG, as Windows expects.
The PNG form (32-bit colour with alpha, any size) gives the Linux desktop
program and its icon theme the same picture.

Usage: make_icon.py OUTPUT.ico
       make_icon.py --png SIZE OUTPUT.png
"""

import math
import struct
import sys
import zlib

PALETTED_SIZES = (16, 24, 32, 48, 64)
TRUE_COLOUR_SIZES = (16, 24, 32, 48, 64, 128, 256)

SHEET_EDGE = (0x4A, 0x5A, 0x6E)
SHEET = (0xFF, 0xFF, 0xFF)
LINE = (0x2F, 0x6F, 0xC8)
BADGE = (0x2E, 0x9E, 0x4F)
WHITE = (0xFF, 0xFF, 0xFF)


def rounded_box(x, y, cx, cy, half_w, half_h, radius):
    """Signed distance from (x, y) to a rounded rectangle."""
    qx = abs(x - cx) - half_w + radius
    qy = abs(y - cy) - half_h + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def circle(x, y, cx, cy, radius):
    return math.hypot(x - cx, y - cy) - radius


def layers(x, y):
    """The shapes from back to front, each as (distance, colour)."""
    yield rounded_box(x, y, 0.40, 0.44, 0.31, 0.40, 0.07), SHEET_EDGE
    yield rounded_box(x, y, 0.40, 0.44, 0.265, 0.355, 0.04), SHEET
    yield rounded_box(x, y, 0.30, 0.22, 0.13, 0.04, 0.04), LINE
    yield rounded_box(x, y, 0.40, 0.38, 0.21, 0.04, 0.04), LINE
    yield rounded_box(x, y, 0.34, 0.54, 0.15, 0.04, 0.04), LINE
    yield circle(x, y, 0.70, 0.72, 0.29), WHITE
    yield circle(x, y, 0.70, 0.72, 0.245), BADGE
    plus_horizontal = rounded_box(x, y, 0.70, 0.72, 0.15, 0.045, 0.02)
    plus_vertical = rounded_box(x, y, 0.70, 0.72, 0.045, 0.15, 0.02)
    yield min(plus_horizontal, plus_vertical), WHITE


def render(size):
    """Rows of (r, g, b, a) from the top, straight (not premultiplied) alpha."""
    rows = []
    for row in range(size):
        pixels = []
        for column in range(size):
            x = (column + 0.5) / size
            y = (row + 0.5) / size
            red = green = blue = alpha = 0.0  # premultiplied
            for distance, colour in layers(x, y):
                coverage = min(max(0.5 - distance * size, 0.0), 1.0)
                if coverage == 0.0:
                    continue
                keep = 1.0 - coverage
                red = colour[0] * coverage + red * keep
                green = colour[1] * coverage + green * keep
                blue = colour[2] * coverage + blue * keep
                alpha = coverage + alpha * keep
            if alpha > 0.0:
                pixel = (round(red / alpha), round(green / alpha), round(blue / alpha),
                         round(alpha * 255))
            else:
                pixel = (0, 0, 0, 0)
            pixels.append(pixel)
        rows.append(pixels)
    return rows


def palette():
    """A 6x6x6 colour cube followed by 40 greys: 256 entries of (r, g, b)."""
    levels = (0, 51, 102, 153, 204, 255)
    colours = [(r, g, b) for r in levels for g in levels for b in levels]
    colours += [(round(i * 255 / 41),) * 3 for i in range(1, 41)]
    return colours


def nearest(colours, pixel):
    return min(range(len(colours)),
               key=lambda i: sum((colours[i][c] - pixel[c]) ** 2 for c in range(3)))


def row_bytes(bits_per_row):
    """Bytes of one bitmap row, padded to four bytes."""
    return (bits_per_row + 31) // 32 * 4


def mask_rows(rows, transparent):
    """The AND mask, bottom-up: 1 where the pixel is transparent."""
    size = len(rows)
    data = bytearray()
    for pixels in reversed(rows):
        line = bytearray(row_bytes(size))
        for column, pixel in enumerate(pixels):
            if transparent(pixel):
                line[column // 8] |= 0x80 >> (column % 8)
        data += line
    return bytes(data)


def bitmap_header(size, bit_count, colours_used):
    # Height counts the colour bitmap and the mask together.
    return struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bit_count, 0, 0, 0, 0,
                       colours_used, 0)


def paletted_image(size):
    rows = render(size)
    colours = palette()
    cache = {}
    data = bytearray(bitmap_header(size, 8, 256))
    for r, g, b in colours:
        data += bytes((b, g, r, 0))
    for pixels in reversed(rows):
        line = bytearray(row_bytes(size * 8))
        for column, pixel in enumerate(pixels):
            if pixel[3] < 128:
                continue
            key = pixel[:3]
            if key not in cache:
                cache[key] = nearest(colours, key)
            line[column] = cache[key]
        data += line
    data += mask_rows(rows, lambda pixel: pixel[3] < 128)
    return bytes(data)


def true_colour_image(size):
    rows = render(size)
    data = bytearray(bitmap_header(size, 32, 0))
    for pixels in reversed(rows):
        for r, g, b, a in pixels:
            data += bytes((b, g, r, a))
    data += mask_rows(rows, lambda pixel: pixel[3] == 0)
    return bytes(data)


def png_image(size):
    rows = render(size)
    raw = bytearray()
    for pixels in rows:
        raw.append(0)  # no filter
        for pixel in pixels:
            raw += bytes(pixel)

    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body +
                struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def icon_file(images):
    """images: (size, bit_count, bytes) in directory order."""
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b''
    for size, bit_count, data in images:
        side = 0 if size == 256 else size  # 0 stands for 256
        directory += struct.pack('<BBBBHHII', side, side, 0, 0, 1, bit_count, len(data),
                                 offset + len(body))
        body += data
    return directory + body


def windows_icon():
    images = [(size, 8, paletted_image(size)) for size in PALETTED_SIZES]
    images += [(size, 32, png_image(size) if size == 256 else true_colour_image(size))
               for size in TRUE_COLOUR_SIZES]
    return icon_file(images)


def main():
    arguments = sys.argv[1:]
    if len(arguments) == 1:
        data = windows_icon()
    elif len(arguments) == 3 and arguments[0] == '--png' and arguments[1].isdigit() \
            and 0 < int(arguments[1]) <= 1024:
        data = png_image(int(arguments[1]))
    else:
        sys.exit('usage: make_icon.py OUTPUT.ico\n'
                 '       make_icon.py --png SIZE OUTPUT.png')
    with open(arguments[-1], 'wb') as output:
        output.write(data)


if __name__ == '__main__':
    main()
