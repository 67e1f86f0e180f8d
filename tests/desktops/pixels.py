#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads screenshots (binary PPM, as grim -t ppm writes them) for the desktop tests.

  pixels.py box SHOT.ppm BACKGROUND X Y W H
      the bounding box "x y w h" of the pixels in the rectangle that differ from the
      background colour (#rrggbb), or "none"
  pixels.py colour SHOT.ppm X Y
      the pixel's colour as #rrggbb
  pixels.py digest SHOT.ppm X Y W H
      a digest of the rectangle's pixels, to tell whether it changed
  pixels.py detail SHOT.ppm SCALE X Y W H
      how much fine detail the rectangle (in points; SCALE device pixels per point) holds:
      the mean squared step between neighbouring pixels, per point of area. A picture drawn at
      the screen's scale scores about SCALE times one drawn at one pixel per point and enlarged.
"""
import hashlib
import sys


def read_ppm(path):
    with open(path, "rb") as file:
        data = file.read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position : position + 1].isspace():
            position += 1
        if data[position : position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        start = position
        while not data[position : position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1 :]


def parse_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[index : index + 2], 16) for index in (0, 2, 4))


def differs(pixel, colour):
    return max(abs(a - b) for a, b in zip(pixel, colour)) > 24


def box(path, background, x, y, w, h):
    width, height, pixels = read_ppm(path)
    colour = parse_colour(background)
    left, top, right, bottom = None, None, None, None
    for row in range(max(0, y), min(height, y + h)):
        for column in range(max(0, x), min(width, x + w)):
            offset = (row * width + column) * 3
            if differs(pixels[offset : offset + 3], colour):
                left = column if left is None else min(left, column)
                right = column if right is None else max(right, column)
                top = row if top is None else top
                bottom = row
    if left is None:
        return "none"
    return f"{left} {top} {right - left + 1} {bottom - top + 1}"


def colour_at(path, x, y):
    width, _, pixels = read_ppm(path)
    offset = (y * width + x) * 3
    return "#" + "".join(f"{value:02x}" for value in pixels[offset : offset + 3])


def digest(path, x, y, w, h):
    width, _, pixels = read_ppm(path)
    rows = b"".join(pixels[(row * width + x) * 3 : (row * width + x + w) * 3] for row in range(y, y + h))
    return hashlib.sha256(rows).hexdigest()[:16]


def detail(path, scale, x, y, w, h):
    width, _, pixels = read_ppm(path)

    def luma(column, row):
        offset = (row * width + column) * 3
        r, g, b = pixels[offset : offset + 3]
        return 0.299 * r + 0.587 * g + 0.114 * b

    total = 0.0
    for row in range(y * scale, (y + h) * scale):
        previous = luma(x * scale, row)
        for column in range(x * scale + 1, (x + w) * scale):
            current = luma(column, row)
            total += (current - previous) ** 2
            previous = current
    return f"{total / (w * h):.1f}"


def main(arguments):
    if len(arguments) == 7 and arguments[0] == "box":
        print(box(arguments[1], arguments[2], *map(int, arguments[3:])))
    elif len(arguments) == 4 and arguments[0] == "colour":
        print(colour_at(arguments[1], int(arguments[2]), int(arguments[3])))
    elif len(arguments) == 6 and arguments[0] == "digest":
        print(digest(arguments[1], *map(int, arguments[2:])))
    elif len(arguments) == 7 and arguments[0] == "detail":
        print(detail(arguments[1], *map(int, arguments[2:])))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
