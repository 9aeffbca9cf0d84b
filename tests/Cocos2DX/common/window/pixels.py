#!/usr/bin/env python3
"""Reads an X window dump (xwd, 24 or 32 bits per pixel).

  pixels.py count DUMP X0 Y0 X1 Y1 RRGGBB TOLERANCE
      how many pixels of the box [X0, X1) x [Y0, Y1) are within TOLERANCE of
      the colour on every channel
  pixels.py png DUMP OUT.png
      the whole picture as a PNG, for a person to look at
"""
import struct
import sys
import zlib


def load(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = struct.unpack('>25I', data[:100])
    header, width, height = fields[0], fields[4], fields[5]
    order, bpp, bpl = fields[7], fields[11] // 8, fields[12]
    masks = fields[14:17]
    if bpp not in (3, 4):
        raise SystemExit('unsupported dump: %d bytes per pixel' % bpp)
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    pixels = data[header + fields[19] * 12:]
    endian = 'little' if order == 0 else 'big'

    def at(x, y):
        raw = pixels[y * bpl + x * bpp:y * bpl + x * bpp + bpp]
        v = int.from_bytes(raw, endian)
        return tuple((v & m) >> s for m, s in zip(masks, shifts))
    return width, height, at


def main(argv):
    if len(argv) == 9 and argv[1] == 'count':
        width, height, at = load(argv[2])
        x0, y0, x1, y1 = (int(a) for a in argv[3:7])
        want = tuple(int(argv[7][i:i + 2], 16) for i in (0, 2, 4))
        tol = int(argv[8])
        n = 0
        for y in range(max(0, y0), min(height, y1)):
            for x in range(max(0, x0), min(width, x1)):
                if all(abs(a - b) <= tol for a, b in zip(at(x, y), want)):
                    n += 1
        print(n)
        return 0
    if len(argv) == 4 and argv[1] == 'png':
        width, height, at = load(argv[2])
        rows = bytearray()
        for y in range(height):
            rows.append(0)
            for x in range(width):
                rows.extend(at(x, y))

        def chunk(kind, body):
            c = kind + body
            return struct.pack('>I', len(body)) + c + struct.pack('>I', zlib.crc32(c) & 0xffffffff)
        png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
        png += chunk(b'IDAT', zlib.compress(bytes(rows), 6)) + chunk(b'IEND', b'')
        with open(argv[3], 'wb') as f:
            f.write(png)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
