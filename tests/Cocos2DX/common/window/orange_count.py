#!/usr/bin/env python3
"""orange_count.py XWD_TOOL DUMP X0 Y0 X1 Y1: how many pixels of the box
[X0, X1) x [Y0, Y1) of an X window dump are within 12 of the highlight colour
(220, 130, 0) on every channel. Reads the dump with the project's xwd_tool."""
import importlib.util
import sys

spec = importlib.util.spec_from_file_location('xwd_tool', sys.argv[1])
xwd = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xwd)
dump = xwd.read_dump(sys.argv[2])
width, height = dump[1], dump[2]
x0, y0, x1, y1 = (int(a) for a in sys.argv[3:7])
want = (220, 130, 0)
print(sum(1 for y in range(max(0, y0), min(height, y1)) for x in range(max(0, x0), min(width, x1))
          if all(abs(a - b) <= 12 for a, b in zip(xwd.pixel(dump, x, y), want))))
