"""Resizes a raw RGBA file with Pillow's bilinear (triangle) filter.

usage: pillow_resize.py IN WIDTH HEIGHT OUT NEW_WIDTH NEW_HEIGHT
"""
import sys

from PIL import Image

source, width, height, target, new_width, new_height = sys.argv[1:7]
with open(source, "rb") as f:
    data = f.read()
# RGBX: the same filter on every channel, without the premultiplication
# that Pillow applies to RGBA.
image = Image.frombytes("RGBX", (int(width), int(height)), data)
resized = image.resize((int(new_width), int(new_height)), Image.BILINEAR)
with open(target, "wb") as f:
    f.write(resized.tobytes())
