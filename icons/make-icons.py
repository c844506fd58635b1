#!/usr/bin/python3
"""Draws the product mark and the two tray images. Run once after a change;
the PNG and ICO files it writes are kept in the repository."""
from pathlib import Path

from PIL import Image, ImageDraw

HERE = Path(__file__).resolve().parent
ORANGE = (240, 112, 36, 255)
WHITE = (255, 255, 255, 255)
GREY = (142, 148, 158, 255)
GREEN = (34, 197, 94, 255)


def mark(size: int) -> Image.Image:
    # Drawn at four times the size and reduced, for smooth edges.
    big = size * 4
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    inset = big * 0.06
    draw.rounded_rectangle((inset, inset, big - inset, big - inset), radius=big * 0.22, fill=ORANGE)
    # The glyph: a bar and a stem, the letter of the product.
    bar = (big * 0.26, big * 0.27, big * 0.74, big * 0.39)
    stem = (big * 0.44, big * 0.27, big * 0.56, big * 0.76)
    draw.rounded_rectangle(bar, radius=big * 0.04, fill=WHITE)
    draw.rounded_rectangle(stem, radius=big * 0.04, fill=WHITE)
    return image.resize((size, size), Image.LANCZOS)


def tray(dot: tuple) -> Image.Image:
    size = 64
    big = size * 4
    image = mark(size).resize((big, big), Image.LANCZOS)
    draw = ImageDraw.Draw(image)
    # Status dot in the lower-right corner with a white ring to set it off.
    ring = (big * 0.60, big * 0.60, big * 0.98, big * 0.98)
    draw.ellipse(ring, fill=WHITE)
    inner = (big * 0.655, big * 0.655, big * 0.925, big * 0.925)
    draw.ellipse(inner, fill=dot)
    return image.resize((size, size), Image.LANCZOS)


def save_png(image: Image.Image, name: str) -> None:
    image.save(HERE / name, format="PNG", optimize=True)


def main() -> None:
    save_png(tray(GREY), "tray-off.png")
    save_png(tray(GREEN), "tray-on.png")
    save_png(mark(32), "32x32.png")
    save_png(mark(128), "128x128.png")
    save_png(mark(256), "128x128@2x.png")
    sizes = [16, 24, 32, 48, 64, 128, 256]
    mark(256).save(HERE / "icon.ico", format="ICO", sizes=[(s, s) for s in sizes])


if __name__ == "__main__":
    main()
