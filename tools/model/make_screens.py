#!/usr/bin/env python3
"""Writes the pictures the program shows while it starts, as picture texts:

- data/Splash.picture.txt, the splash window's bitmap (460 x 336; the
  build makes "Splash.bmp" beside the program of it);
- data/gui/Logos/TessalyScreen.gtex.picture.parts/, the logo screen shown
  before the legal screen (1024 x 1024, stretched over the whole screen),
  in numbered parts of at most PART_BYTES bytes that the build joins, in
  the order of their names, into TessalyScreen.gtex.picture.txt and makes
  "Gui\\Logos\\TessalyScreen.gtex" of.

    python3 tools/model/make_screens.py

Both show the project's emblem (a round gold medallion holding a shield
with a chevron over two crossed swords) and its name "VORNA" in a stroke
lettering of its own, on a dark blue ground. The shapes are measured in the
units of the screen they are shown on (1280 x 1024 for the logo, the
splash's own pixels), drawn with soft edges and reduced to the 64 colours
a picture text holds. The texts it writes are the committed sources; run
it again after changing it.
"""

import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
KEYS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-"
# No file of the sources may pass 300 KB: a longer text is written in parts.
PART_BYTES = 200 * 1024

GOLD = (216, 176, 64)
GOLD_DARK = (150, 112, 36)
STEEL = (196, 204, 212)
STEEL_DARK = (112, 120, 130)
RED = (150, 34, 30)
PALE = (236, 226, 196)


# ---- shapes: each gives the signed distance of a point (negative inside)
# and its bounding box.

class Circle:
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r
        self.box = (cx - r, cy - r, cx + r, cy + r)

    def distance(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.r


class Ring:
    def __init__(self, cx, cy, r, width):
        self.cx, self.cy, self.r, self.half = cx, cy, r, width / 2
        outer = r + self.half
        self.box = (cx - outer, cy - outer, cx + outer, cy + outer)

    def distance(self, x, y):
        return abs(math.hypot(x - self.cx, y - self.cy) - self.r) - self.half


class Capsule:
    """A stroke from (x0, y0) to (x1, y1) of the width, with round ends."""

    def __init__(self, x0, y0, x1, y1, width):
        self.a, self.b, self.half = (x0, y0), (x1, y1), width / 2
        self.box = (min(x0, x1) - self.half, min(y0, y1) - self.half, max(x0, x1) + self.half,
                    max(y0, y1) + self.half)

    def distance(self, x, y):
        (ax, ay), (bx, by) = self.a, self.b
        dx, dy = bx - ax, by - ay
        length = dx * dx + dy * dy
        t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - self.half


class Arc:
    """A stroke along a circle's arc from angle a0 to a1 (degrees, 0 to the
    right, growing clockwise on the screen), with round ends."""

    def __init__(self, cx, cy, r, a0, a1, width):
        self.cx, self.cy, self.r, self.half = cx, cy, r, width / 2
        self.a0, self.a1 = math.radians(a0), math.radians(a1)
        outer = r + self.half
        self.box = (cx - outer, cy - outer, cx + outer, cy + outer)
        self.ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (self.a0, self.a1)]

    def distance(self, x, y):
        angle = math.atan2(y - self.cy, x - self.cx)
        while angle < self.a0:
            angle += 2 * math.pi
        if angle <= self.a1:
            return abs(math.hypot(x - self.cx, y - self.cy) - self.r) - self.half
        return min(math.hypot(x - ex, y - ey) for ex, ey in self.ends) - self.half


class Polygon:
    """A convex polygon, its corners in either order around."""

    def __init__(self, points):
        self.points = points
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.box = (min(xs), min(ys), max(xs), max(ys))
        area = sum(points[i][0] * points[(i + 1) % len(points)][1] - points[(i + 1) % len(points)][0] *
                   points[i][1] for i in range(len(points)))
        self.sign = 1.0 if area > 0 else -1.0

    def distance(self, x, y):
        inside = True
        nearest = float("inf")
        n = len(self.points)
        for i in range(n):
            (ax, ay), (bx, by) = self.points[i], self.points[(i + 1) % n]
            dx, dy = bx - ax, by - ay
            if self.sign * (dx * (y - ay) - dy * (x - ax)) < 0:
                inside = False
            length = dx * dx + dy * dy
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
            nearest = min(nearest, math.hypot(x - ax - t * dx, y - ay - t * dy))
        return -nearest if inside else nearest


# ---- the lettering: strokes of the capitals the pictures use, in a cell
# of width 0.7 and height 1 (y down), to be scaled.

def letter_strokes(letter):
    if letter == "V":
        return [("line", 0.0, 0.0, 0.35, 1.0), ("line", 0.35, 1.0, 0.7, 0.0)]
    if letter == "O":
        return [("ellipse", 0.35, 0.5, 0.35, 0.5)]
    if letter == "R":
        return [("line", 0.0, 0.0, 0.0, 1.0), ("line", 0.0, 0.0, 0.38, 0.0), ("line", 0.0, 0.52, 0.38, 0.52),
                ("arc", 0.38, 0.26, 0.26, -90, 90), ("line", 0.3, 0.52, 0.7, 1.0)]
    if letter == "N":
        return [("line", 0.0, 1.0, 0.0, 0.0), ("line", 0.0, 0.0, 0.7, 1.0), ("line", 0.7, 1.0, 0.7, 0.0)]
    if letter == "A":
        return [("line", 0.0, 1.0, 0.35, 0.0), ("line", 0.35, 0.0, 0.7, 1.0), ("line", 0.13, 0.64, 0.57, 0.64)]
    raise KeyError(letter)


def lettering(text, left, top, height, stroke, spacing, sx=1.0):
    """The shapes of the text's strokes, the letters height high from the
    top-left corner; sx widens them (the screen's units to the picture's)."""
    shapes = []
    x = left
    for letter in text:
        for kind, *v in letter_strokes(letter):
            if kind == "line":
                shapes.append(Capsule(x + v[0] * height * sx, top + v[1] * height, x + v[2] * height * sx,
                                      top + v[3] * height, stroke))
            elif kind == "arc":
                shapes.append(Arc(x + v[0] * height * sx, top + v[1] * height, v[2] * height, v[3], v[4], stroke))
            else:
                # An ellipse as a ring of short strokes.
                cx, cy, rx, ry = x + v[0] * height * sx, top + v[1] * height, v[2] * height * sx, v[3] * height
                steps = 28
                for k in range(steps):
                    a0, a1 = 2 * math.pi * k / steps, 2 * math.pi * (k + 1) / steps
                    shapes.append(Capsule(cx + rx * math.cos(a0), cy + ry * math.sin(a0), cx + rx * math.cos(a1),
                                          cy + ry * math.sin(a1), stroke))
        x += (0.7 * height + spacing) * sx
    return shapes


def lettering_width(text, height, spacing):
    return len(text) * 0.7 * height + (len(text) - 1) * spacing


# ---- the emblem, centred on (cx, cy) with the medallion's radius r.

def emblem(cx, cy, r):
    """(shape, colour) layers from the back to the front."""
    layers = [(Circle(cx, cy, r * 1.04), (20, 28, 52)),
              (Ring(cx, cy, r * 0.96, r * 0.11), GOLD),
              (Ring(cx, cy, r * 0.96, r * 0.03), GOLD_DARK),
              (Circle(cx, cy, r * 0.89), (26, 44, 92))]
    # Two crossed swords behind the shield: blades, guards and grips.
    for side in (-1, 1):
        tip = (cx + side * r * 0.62, cy - r * 0.62)
        pommel = (cx - side * r * 0.55, cy + r * 0.55)
        layers.append((Capsule(tip[0], tip[1], cx - side * r * 0.28, cy + r * 0.28, r * 0.09), STEEL))
        layers.append((Capsule(tip[0], tip[1], cx - side * r * 0.28, cy + r * 0.28, r * 0.025), STEEL_DARK))
        gx, gy = cx - side * r * 0.36, cy + r * 0.36
        layers.append((Capsule(gx - r * 0.12, gy - side * r * 0.12, gx + r * 0.12, gy + side * r * 0.12, r * 0.06),
                       GOLD))
        layers.append((Capsule(gx, gy, pommel[0], pommel[1], r * 0.06), (90, 58, 30)))
        layers.append((Circle(pommel[0], pommel[1], r * 0.055), GOLD))
    # The shield: a gold rim, a red field with a pale chevron.
    top, bottom, half = cy - r * 0.5, cy + r * 0.58, r * 0.42
    rim = [(cx - half, top), (cx + half, top), (cx + half, cy + r * 0.12), (cx, bottom), (cx - half, cy + r * 0.12)]
    inner_half = half - r * 0.06
    field = [(cx - inner_half, top + r * 0.06), (cx + inner_half, top + r * 0.06), (cx + inner_half, cy + r * 0.1),
             (cx, bottom - r * 0.09), (cx - inner_half, cy + r * 0.1)]
    layers.append((Polygon(rim), GOLD))
    layers.append((Polygon(field), RED))
    layers.append((Capsule(cx - inner_half * 0.92, cy + r * 0.16, cx, cy - r * 0.12, r * 0.11), PALE))
    layers.append((Capsule(cx, cy - r * 0.12, cx + inner_half * 0.92, cy + r * 0.16, r * 0.11), PALE))
    layers.append((Circle(cx, cy - r * 0.3, r * 0.07), GOLD))
    return layers


# ---- drawing

def render(width, height, units_x, units_y, ground, layers):
    """The picture's rows of (r, g, b): the ground (a function of the point
    in units) under the layers, each shape's edge softened over a texel."""
    sx, sy = units_x / width, units_y / height
    texel = max(sx, sy)
    rows = [[ground((x + 0.5) * sx, (y + 0.5) * sy) for x in range(width)] for y in range(height)]
    for shape, colour in layers:
        x0, y0, x1, y1 = shape.box
        for y in range(max(0, int(y0 / sy) - 1), min(height, int(y1 / sy) + 2)):
            row = rows[y]
            py = (y + 0.5) * sy
            for x in range(max(0, int(x0 / sx) - 1), min(width, int(x1 / sx) + 2)):
                cover = 0.5 - shape.distance((x + 0.5) * sx, py) / texel
                if cover <= 0.0:
                    continue
                if cover >= 1.0:
                    row[x] = colour
                else:
                    old = row[x]
                    row[x] = tuple(int(round(old[k] + (colour[k] - old[k]) * cover)) for k in range(3))
    return rows


def quantise(rows, count):
    """At most count colours: the most frequent colours of the picture
    first, then each further colour by the one farthest from those chosen
    (the same picture gives the same palette); each texel takes the
    nearest."""
    frequency = {}
    for row in rows:
        for p in row:
            frequency[p] = frequency.get(p, 0) + 1
    colours = sorted(frequency, key=lambda c: (-frequency[c], c))
    if len(colours) <= count:
        palette = colours
    else:
        palette = colours[:count // 2]
        # The farthest of the rest from the palette, weighed by frequency.
        nearest = {c: min(sum((c[k] - p[k]) ** 2 for k in range(3)) for p in palette) for c in colours[count // 2:]}
        while len(palette) < count:
            pick = max(nearest, key=lambda c: (nearest[c] * min(frequency[c], 50), c))
            palette.append(pick)
            del nearest[pick]
            for c in nearest:
                nearest[c] = min(nearest[c], sum((c[k] - pick[k]) ** 2 for k in range(3)))
    lookup = {c: min(range(len(palette)), key=lambda i: sum((c[k] - palette[i][k]) ** 2 for k in range(3)))
              for c in frequency}
    return palette, [[lookup[p] for p in row] for row in rows]


def write(path, comment, statement, rows):
    palette, indices = quantise(rows, len(KEYS))
    width, height = len(rows[0]), len(rows)
    lines = [f"# {line}" if line else "#" for line in comment.split("\n")]
    lines.append("# Written by tools/model/make_screens.py: change the script, not this text.")
    lines.append(f"{statement} {width} {height}")
    for key, colour in zip(KEYS, palette):
        lines.append(f"colour {key} {colour[0]:02X}{colour[1]:02X}{colour[2]:02X}")
    if width + 4 <= 1024:
        lines += ["row " + "".join(KEYS[i] for i in row) for row in indices]
    else:
        # Too wide for a line: filled with the commonest colour, the rest in
        # runs of one row.
        lines.append(f"fill {KEYS[0]}")
        for y, row in enumerate(indices):
            x = 0
            while x < width:
                start, key = x, row[x]
                while x < width and row[x] == key:
                    x += 1
                if key != 0:
                    lines.append(f"rect {KEYS[key]} {start} {y} {x - start} 1")
    if path.endswith(".parts"):
        write_parts(path, [line + "\n" for line in lines])
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def write_parts(folder, lines):
    """Writes the lines into folder/01.txt, 02.txt, ..., each part whole lines
    of at most PART_BYTES bytes; the parts joined byte for byte in the order
    of their names are the text. Parts of an earlier, longer text go."""
    os.makedirs(folder, exist_ok=True)
    parts, part, size = [], [], 0
    for line in lines:
        if part and size + len(line) > PART_BYTES:
            parts.append(part)
            part, size = [], 0
        part.append(line)
        size += len(line)
    parts.append(part)
    names = [f"{number:02d}.txt" for number in range(1, len(parts) + 1)]
    for name in os.listdir(folder):
        if name.endswith(".txt") and name not in names:
            os.remove(os.path.join(folder, name))
    for name, part in zip(names, parts):
        with open(os.path.join(folder, name), "w", newline="\n") as f:
            f.write("".join(part))


def night_ground(width, height, inner, outer, step):
    """A ground lighter in the middle, darker to the edges, in bands of the
    step (so that the colours stay few)."""
    def ground(x, y):
        dx, dy = (x - width / 2) / (width / 2), (y - height / 2) / (height / 2)
        t = min(1.0, math.hypot(dx, dy) / 1.3)
        t = round(t / step) * step
        return tuple(int(round(inner[k] + (outer[k] - inner[k]) * t)) for k in range(3))
    return ground


def logo():
    # In the units of the 1280 x 1024 screen the picture is stretched over.
    layers = emblem(640, 420, 230)
    text_height, spacing = 96, 34
    text_width = lettering_width("VORNA", text_height, spacing)
    for shape in lettering("VORNA", 640 - text_width / 2, 720, text_height, 18, spacing):
        layers.append((shape, GOLD))
    layers.append((Capsule(640 - text_width / 2, 860, 640 + text_width / 2, 860, 4), GOLD_DARK))
    rows = render(1024, 1024, 1280, 1024, night_ground(1280, 1024, (28, 44, 78), (6, 8, 16), 1 / 24), layers)
    write(os.path.join(ROOT, "data", "gui", "Logos", "TessalyScreen.gtex.picture.parts"),
          "The logo screen shown before the legal screen (\"Gui\\Logos\\TessalyScreen.gtex\", stretched over\n"
          "the whole screen): the project's emblem, a gold medallion holding a shield\n"
          "with a chevron over two crossed swords, and the name \"VORNA\" below it, on a\n"
          "dark blue ground.", "picture", rows)


def splash():
    layers = []
    # A gold border of 6 pixels.
    for x0, y0, x1, y1 in ((0, 0, 460, 6), (0, 330, 460, 336), (0, 0, 6, 336), (454, 0, 460, 336)):
        layers.append((Polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)]), (200, 160, 64)))
    layers += emblem(112, 168, 80)
    text_height, spacing = 46, 12
    left = 214
    for shape in lettering("VORNA", left, 142, text_height, 9, spacing):
        layers.append((shape, GOLD))
    layers.append((Capsule(left, 208, left + lettering_width("VORNA", text_height, spacing), 208, 3), GOLD_DARK))
    rows = render(460, 336, 460, 336, night_ground(460, 336, (30, 46, 82), (14, 20, 40), 1 / 16), layers)
    write(os.path.join(ROOT, "data", "Splash.picture.txt"),
          "The splash window's picture (\"Splash.bmp\" beside the program, 460 x 336),\n"
          "shown while the program starts: a gold border of 6 pixels, the project's\n"
          "emblem on the left and its name \"VORNA\" on the right, on a dark blue ground.",
          "bitmap", rows)


if __name__ == "__main__":
    splash()
    print("wrote the splash")
    logo()
    print("wrote the logo screen")
