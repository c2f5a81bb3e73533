"""Pictures: the game's palette, PNG and xwd decoding, and comparing a
picture with the one expected (with the differences saved for a look)."""

import os
import struct
import zlib

from .core import Failure

SCREEN_W, SCREEN_H = 640, 480

# The default EGA/VGA palette the game draws with.
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
GREEN, LIGHT_BLUE, WHITE = PALETTE[2], PALETTE[9], PALETTE[15]


class Image:
    """RGB pixels, 3 bytes each, row by row."""

    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise ValueError("pixel data does not match the size")
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def palette_index(self, x, y):
        rgb = self.pixel(x, y)
        return PALETTE.index(rgb) if rgb in PALETTE else None

    def crop(self, x, y, width, height):
        rows = []
        for row in range(y, y + height):
            start = (row * self.width + x) * 3
            rows.append(self.rgb[start:start + width * 3])
        return Image(width, height, b"".join(rows))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """Decodes the PNGs the replay tool writes (8-bit grey, RGB, RGBA or palette)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path}: not a PNG")
    pos, idat, palette = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if interlace != 0:
        raise Failure(f"{path}: interlaced PNGs are not read here")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bits = depth * channels
    stride = (width * bits + 7) // 8
    bpp = max(1, bits // 8)
    raw = zlib.decompress(b"".join(idat))
    rows, prev = [], bytearray(stride)
    for y in range(height):
        base = y * (stride + 1)
        kind, line = raw[base], bytearray(raw[base + 1:base + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(a, b, c)) & 0xFF
        rows.append(bytes(line))
        prev = line
    out = bytearray()
    for line in rows:
        if colour == 2 and depth == 8:
            out += line
        elif colour == 6 and depth == 8:
            for i in range(0, len(line), 4):
                out += line[i:i + 3]
        elif colour == 0 and depth == 8:
            for v in line:
                out += bytes((v, v, v))
        elif colour == 3:
            per_byte = 8 // depth
            mask = (1 << depth) - 1
            for x in range(width):
                byte = line[x // per_byte]
                shift = 8 - depth * (x % per_byte + 1)
                out += bytes(palette[(byte >> shift) & mask])
        else:
            raise Failure(f"{path}: PNG colour type {colour} at depth {depth} is not read here")
    return Image(width, height, out)


def write_png(path, image):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    stride = image.width * 3
    raw = b"".join(b"\x00" + image.rgb[y * stride:(y + 1) * stride] for y in range(image.height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def read_xwd(data):
    """Decodes `xwd` output of a TrueColor/DirectColor window at 24 or 32 bits per pixel."""
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise Failure(f"screenshot format {pixmap_format}/{bits_per_pixel} bpp is not read here")
    if (red_mask, green_mask, blue_mask) != (0xFF0000, 0xFF00, 0xFF):
        raise Failure("screenshot colour masks are not 8-bit RGB")
    pixels = data[header_size + ncolors * 12:]
    step = bits_per_pixel // 8
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        if byte_order == 0:  # least significant byte first: B G R (X)
            b, g, r = line[0::step], line[1::step], line[2::step]
        else:
            r, g, b = line[step - 3::step], line[step - 2::step], line[step - 1::step]
        row = bytearray(width * 3)
        row[0::3], row[1::3], row[2::3] = r, g, b
        rows.append(bytes(row))
    return Image(width, height, b"".join(rows))


def diff_pixels(actual, expected):
    """Pixels that differ, as (x, y, actual colour index, expected colour index)."""
    if (actual.width, actual.height) != (expected.width, expected.height):
        raise Failure(f"screenshot is {actual.width}x{actual.height}, "
                      f"expected {expected.width}x{expected.height}")
    if actual.rgb == expected.rgb:
        return []
    out = []
    a, e = actual.rgb, expected.rgb
    for i in range(0, len(a), 3):
        if a[i:i + 3] != e[i:i + 3]:
            p = i // 3
            out.append((p % actual.width, p // actual.width,
                        PALETTE.index(tuple(a[i:i + 3])) if tuple(a[i:i + 3]) in PALETTE else None,
                        PALETTE.index(tuple(e[i:i + 3])) if tuple(e[i:i + 3]) in PALETTE else None))
    return out


def diff_image(actual, expected):
    """The expected picture dimmed, with differing pixels in bright red."""
    out = bytearray(len(expected.rgb))
    for i in range(0, len(out), 3):
        if actual.rgb[i:i + 3] != expected.rgb[i:i + 3]:
            out[i:i + 3] = b"\xff\x00\x00"
        else:
            out[i:i + 3] = bytes(v // 3 for v in expected.rgb[i:i + 3])
    return Image(expected.width, expected.height, out)


def non_palette_pixels(image):
    colours = {image.rgb[i:i + 3] for i in range(0, len(image.rgb), 3)}
    return [c for c in colours if tuple(c) not in PALETTE]


def save_difference(work, what, actual, expected):
    """Saves the actual and the expected picture and their difference in work
    as WHAT-actual.png, WHAT-expected.png and WHAT-diff.png; returns a
    description of the difference for a failure's message."""
    stem = os.path.join(work, what.replace(" ", "-"))
    write_png(stem + "-actual.png", actual)
    write_png(stem + "-expected.png", expected)
    if (actual.width, actual.height) != (expected.width, expected.height):
        return (f"the picture is {actual.width}x{actual.height}, expected "
                f"{expected.width}x{expected.height}; pictures in {work}")
    write_png(stem + "-diff.png", diff_image(actual, expected))
    diff = diff_pixels(actual, expected)
    sample = ", ".join(f"({x},{y}) colour {a} not {e}" for x, y, a, e in diff[:5])
    return f"{len(diff)} pixels differ, e.g. {sample}; pictures in {work}"
