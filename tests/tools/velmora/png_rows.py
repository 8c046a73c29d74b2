#!/usr/bin/env python3
"""Prints a PNG's size, then for every row that differs from the row above it
the row number and the colours of its runs ("y: x0-x1 RRGGBBAA ..."), so a
test can check where a letterbox's bars end. Reads 8-bit RGBA images only,
the kind the runtime's screenshots are."""
import struct
import sys
import zlib


def read_rows(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 6:
                sys.exit(f"{path}: not 8-bit RGBA")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def runs(row):
    out, start = [], 0
    for x in range(1, len(row) // 4 + 1):
        if x == len(row) // 4 or row[x * 4:x * 4 + 4] != row[start * 4:start * 4 + 4]:
            out.append(f"{start}-{x - 1} {row[start * 4:start * 4 + 4].hex().upper()}")
            start = x
    return " ".join(out)


width, height, rows = read_rows(sys.argv[1])
print(f"{width}x{height}")
for y, row in enumerate(rows):
    if y == 0 or row != rows[y - 1]:
        print(f"{y}: {runs(row)}")
