"""Times Pillow's bilinear resize of a raw RGBA file; prints seconds per resize.

usage: pillow_bench.py IN WIDTH HEIGHT NEW_WIDTH NEW_HEIGHT REPEATS
"""
import sys
import time

from PIL import Image

source, width, height, new_width, new_height, repeats = sys.argv[1:7]
with open(source, "rb") as f:
    image = Image.frombytes("RGBX", (int(width), int(height)), f.read())
image.resize((int(new_width), int(new_height)), Image.BILINEAR)  # warm up
best = None
start = time.perf_counter()
for _ in range(int(repeats)):
    t = time.perf_counter()
    image.resize((int(new_width), int(new_height)), Image.BILINEAR)
    elapsed = time.perf_counter() - t
    best = elapsed if best is None else min(best, elapsed)
mean = (time.perf_counter() - start) / int(repeats)
print(f"{mean:.6f} {best:.6f}")
