#!/usr/bin/env python3
"""Reads an X window dump (xwd): one pixel's colour, or the whole picture as a PNG.

  xwd_tool.py pixel DUMP X Y     prints the colour at (X, Y) as rrggbb
  xwd_tool.py png DUMP OUT.png   writes the picture as a PNG
"""
import struct
import sys
import zlib


def read_dump(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = struct.unpack('>25I', data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel not in (24, 32):
        raise SystemExit('unsupported dump: %d bits per pixel' % bits_per_pixel)
    offset = header_size + ncolors * 12
    return data[offset:], width, height, bytes_per_line, bits_per_pixel // 8, byte_order, masks


def shift_of(mask):
    s = 0
    while mask and not mask & 1:
        mask >>= 1
        s += 1
    return s


def pixel(dump, x, y):
    pixels, width, height, bpl, bpp, order, masks = dump
    if not (0 <= x < width and 0 <= y < height):
        raise SystemExit('(%d, %d) is outside %dx%d' % (x, y, width, height))
    raw = pixels[y * bpl + x * bpp:y * bpl + x * bpp + bpp]
    value = int.from_bytes(raw, 'little' if order == 0 else 'big')
    return tuple((value & m) >> shift_of(m) for m in masks)


def write_png(dump, out):
    pixels, width, height, bpl, bpp, order, masks = dump
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(dump, x, y))

    def chunk(kind, body):
        c = kind + body
        return struct.pack('>I', len(body)) + c + struct.pack('>I', zlib.crc32(c) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(rows), 6)) + chunk(b'IEND', b'')
    with open(out, 'wb') as f:
        f.write(png)


def main(argv):
    if len(argv) == 5 and argv[1] == 'pixel':
        print('%02x%02x%02x' % pixel(read_dump(argv[2]), int(argv[3]), int(argv[4])))
    elif len(argv) == 4 and argv[1] == 'png':
        write_png(read_dump(argv[2]), argv[3])
    else:
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
