#!/usr/bin/env python3
"""Draws the program's icon, a small folder tree, as a 32x32 16-colour .ico.

Usage: tools/make-icon.py [OUTPUT]   (default: ui/kesran.ico beside this script's parent)
Plain Python, no imaging library: the icon is one 4-bit BMP with its AND mask.
"""
import os
import struct
import sys

SIZE = 32

# The standard 16-colour palette, as (R, G, B).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, OLIVE, NAVY, SILVER, GRAY, YELLOW, WHITE = 0, 3, 4, 7, 8, 11, 15
CLEAR = None


def canvas():
    return [[CLEAR] * SIZE for _ in range(SIZE)]


def rect(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = colour


def folder(img, x0, y0, w, h):
    """A closed folder: a tab on the left of its top edge, outlined in black."""
    rect(img, x0 + 1, y0, x0 + 5, y0, BLACK)
    rect(img, x0, y0 + 1, x0 + 6, y0 + 1, BLACK)
    rect(img, x0 + 1, y0 + 1, x0 + 5, y0 + 1, YELLOW)
    rect(img, x0, y0 + 2, x0 + w - 1, y0 + h - 1, BLACK)
    rect(img, x0 + 1, y0 + 3, x0 + w - 2, y0 + h - 2, YELLOW)
    rect(img, x0 + 1, y0 + 3, x0 + w - 2, y0 + 3, WHITE)
    rect(img, x0 + 1, y0 + h - 2, x0 + w - 2, y0 + h - 2, OLIVE)
    rect(img, x0 + w - 2, y0 + 4, x0 + w - 2, y0 + h - 2, OLIVE)


def page(img, x0, y0, w, h):
    """A text file: a white sheet with a folded corner and grey lines."""
    rect(img, x0, y0, x0 + w - 1, y0 + h - 1, BLACK)
    rect(img, x0 + 1, y0 + 1, x0 + w - 2, y0 + h - 2, WHITE)
    for i in range(3):
        img[y0 + i][x0 + w - 3 + i] = BLACK
        for x in range(x0 + w - 2 + i, x0 + w):
            img[y0 + i][x] = CLEAR
    rect(img, x0 + w - 3, y0 + 3, x0 + w - 1, y0 + 3, BLACK)
    for y in range(y0 + 3, y0 + h - 2, 2):
        rect(img, x0 + 2, y, x0 + w - 5, y, GRAY)


def draw():
    img = canvas()
    folder(img, 1, 1, 16, 10)
    rect(img, 5, 11, 6, 27, NAVY)          # the trunk below the root
    rect(img, 7, 16, 12, 17, NAVY)         # branch to the sub-folder
    rect(img, 7, 26, 15, 27, NAVY)         # branch to the file
    folder(img, 13, 12, 18, 9)
    page(img, 16, 22, 11, 10)
    return img


def ico_bytes(img):
    xor = bytearray()
    mask = bytearray()
    for row in reversed(img):               # BMP rows run bottom-up
        for x in range(0, SIZE, 2):
            hi = row[x] if row[x] is not CLEAR else 0
            lo = row[x + 1] if row[x + 1] is not CLEAR else 0
            xor.append(hi << 4 | lo)
        bits = 0
        for x in range(SIZE):
            bits = bits << 1 | (1 if row[x] is CLEAR else 0)
        mask += struct.pack(">I", bits)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "ui", "kesran.ico")
    with open(out, "wb") as f:
        f.write(ico_bytes(draw()))


if __name__ == "__main__":
    main()
