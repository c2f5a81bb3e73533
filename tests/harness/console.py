"""The PC's text screen as the game shows it after leaving: 80x25 cells of
the 8x16 console font, light grey on black, drawn here from the font file of
console-setup-linux itself (which the game's font is made from at build time),
not from the game's own copy."""

import gzip

from .core import Failure
from .images import PALETTE, Image

CONSOLE_FONT = "/usr/share/consolefonts/FullCyrSlav-VGA16.psf.gz"
LIGHT_GREY = PALETTE[7]
SCREEN_W, SCREEN_H = 640, 480


def console_font(path=CONSOLE_FONT):
    """The PSF1 font's glyphs by character: 16 rows of 8 bits each."""
    with gzip.open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"\x36\x04" or data[3] != 16:
        raise Failure(f"{path} is not an 8x16 PSF1 font")
    count = 512 if data[2] & 1 else 256
    glyphs = [data[4 + 16 * i:4 + 16 * (i + 1)] for i in range(count)]
    by_char = {}
    if data[2] & 2:  # a Unicode table: each glyph's characters up to 0xFFFF
        table, glyph, i = data[4 + 16 * count:], 0, 0
        while glyph < count and i + 1 < len(table):
            code = table[i] | table[i + 1] << 8
            i += 2
            if code == 0xFFFF:
                glyph += 1
            elif code != 0xFFFE:
                by_char.setdefault(chr(code), glyphs[glyph])
    return by_char


def text_screen(lines):
    """The 640x480 picture of the text screen holding lines from the top left."""
    font = console_font()
    rgb = bytearray(bytes(PALETTE[0]) * (SCREEN_W * SCREEN_H))
    for row, line in enumerate(lines):
        for column, char in enumerate(line):
            glyph = font[char]
            for y in range(16):
                for x in range(8):
                    if glyph[y] & (0x80 >> x):
                        at = ((row * 16 + y) * SCREEN_W + column * 8 + x) * 3
                        rgb[at:at + 3] = bytes(LIGHT_GREY)
    return Image(SCREEN_W, SCREEN_H, bytes(rgb))
