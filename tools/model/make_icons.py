#!/usr/bin/env python3
"""Writes the entity images (the command card's icons) as picture texts
data/models/icons/<name>.tga.picture.txt (the build makes "icons\\<name>.tga"
of them): each a 64 x 64 picture of a sample object drawn by objview from
the object's model text, on a backdrop of its own.

    python3 tools/model/make_icons.py <build folder> [<name>...]

It needs the built modeltool, packtool and objview of the build folder and a
display for objview's OpenGL backend (DISPLAY, e.g. a virtual one). The
owner's colour is drawn as a plain blue. The picture texts it writes are the
committed sources; run it again after a model changes.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OBJECTS = os.path.join(ROOT, "data", "models", "objects")
OUT = os.path.join(ROOT, "data", "models", "icons")

SIZE = 64
SHOT = (1024, 1024)
TEAM = "3060D0"
KEYS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"

# icon name: (object, the height it is lowered by so that objview's camera
# looks at its middle, distance, pitch, yaw, whether the object is turned
# half round so that its front (+z) faces the camera's light; the buildings
# show their front on -z already).
ICONS = {
    "Peasant": ("Peasant", 1.0, 4.0, 12.0, 25.0, True),
    "Swordsman": ("Swordsman", 1.0, 4.5, 12.0, 25.0, True),
    "Barracks": ("Barracks", 1.5, 14.0, 30.0, 35.0, False),
    "Town_Hall": ("Town_Hall", 2.8, 17.0, 25.0, 35.0, False),
    "Watch_Tower": ("Watch_Tower", 3.7, 15.0, 18.0, 30.0, False),
    "Mana_Potion": ("Mana_Potion", 0.33, 1.6, 20.0, 25.0, True),
    "Wall": ("Wall", 1.2, 15.0, 25.0, 40.0, True),
}


def turned_model(text, lower, half_round):
    """The model text lowered and, when asked, turned half round about y, so
    that its front faces objview's light."""
    def turn(match):
        word, x, y, z = match.group(1), float(match.group(2)), float(match.group(3)), float(match.group(4))
        if word == "position":
            y -= lower
        if half_round:
            x, z = -x, -z
        return f"{word} {x:g} {y:g} {z:g}"
    return re.sub(r"^(position|normal) (\S+) (\S+) (\S+)$", turn, text, flags=re.M)


def read_tga(path):
    data = open(path, "rb").read()
    id_length, kind = data[0], data[2]
    width, height = struct.unpack("<HH", data[12:16])
    depth, descriptor = data[16], data[17]
    assert kind == 2 and depth == 32, (kind, depth)
    pixels = data[18 + id_length:]
    rows = [pixels[y * width * 4:(y + 1) * width * 4] for y in range(height)]
    if not descriptor & 0x20:
        rows.reverse()
    return [[(r[x * 4 + 2], r[x * 4 + 1], r[x * 4]) for x in range(width)] for r in rows]


def shoot(build, name, lower, distance, pitch, yaw, half_round, folder):
    stage = os.path.join(folder, "stage", "objects")
    os.makedirs(stage, exist_ok=True)
    os.makedirs(os.path.join(folder, "game", "data"), exist_ok=True)
    model = os.path.join(folder, "model.txt")
    with open(model, "w") as f:
        f.write(turned_model(open(os.path.join(OBJECTS, f"{name}.model.txt")).read(), lower, half_round))
    picture = os.path.join(folder, "picture.txt")
    with open(picture, "w") as f:
        f.write(open(os.path.join(OBJECTS, f"{name}_pc.picture.txt")).read().replace(
            "colour T 000000\nalpha T FF", f"colour T {TEAM}\nalpha T 00"))
    run = lambda *args: subprocess.run([os.path.join(build, args[0]), *args[1:]], check=True, cwd=folder,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("modeltool", "model", model, os.path.join(stage, f"{name}.gobj"))
    run("modeltool", "picture", picture, os.path.join(stage, f"{name}_pc.gtex"))
    run("packtool", "ork", "build", os.path.join(folder, "game", "data.ork"), os.path.join(folder, "stage"))
    shot = os.path.join(folder, "shot.tga")
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
    subprocess.run([os.path.join(build, "objview"), "-backend", "opengl", "-data", os.path.join(folder, "game", "data"),
                    "-object", f"objects\\{name}.gobj", "-size", f"{SHOT[0]}x{SHOT[1]}", "-distance", str(distance),
                    "-pitch", str(pitch), "-yaw", str(yaw), "-screenshot", shot, "-frames", "2"],
                   check=True, cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return read_tga(shot)


def backdrop(x, y):
    """A warm dark ground, lighter towards the top, inside a two-texel
    frame."""
    if x < 1 or y < 1 or x >= SIZE - 1 or y >= SIZE - 1:
        return (24, 20, 16)
    if x < 2 or y < 2 or x >= SIZE - 2 or y >= SIZE - 2:
        return (150, 120, 70)
    t = y / SIZE
    return (int(92 - 40 * t), int(84 - 36 * t), int(70 - 30 * t))


def icon(image):
    clear = image[0][0]
    height, width = len(image), len(image[0])
    cells = [(x, y) for y in range(height) for x in range(width) if image[y][x] != clear]
    x0, x1 = min(c[0] for c in cells), max(c[0] for c in cells)
    y0, y1 = min(c[1] for c in cells), max(c[1] for c in cells)
    side = int(max(x1 - x0, y1 - y0) * 1.1) + 1
    cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
    left, top = cx - side // 2, cy - side // 2
    inner = SIZE - 4
    out = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if x < 2 or y < 2 or x >= SIZE - 2 or y >= SIZE - 2:
                row.append(backdrop(x, y))
                continue
            # The average of the shot's pixels under the texel; background
            # pixels count as the backdrop.
            sx0 = left + (x - 2) * side // inner
            sx1 = max(sx0 + 1, left + (x - 1) * side // inner)
            sy0 = top + (y - 2) * side // inner
            sy1 = max(sy0 + 1, top + (y - 1) * side // inner)
            total, count = [0, 0, 0], 0
            ground = backdrop(x, y)
            for sy in range(sy0, sy1):
                for sx in range(sx0, sx1):
                    inside = 0 <= sx < width and 0 <= sy < height and image[sy][sx] != clear
                    pixel = image[sy][sx] if inside else ground
                    for k in range(3):
                        total[k] += pixel[k]
                    count += 1
            row.append(tuple(v // count for v in total))
        out.append(row)
    return out


def quantise(pixels, count):
    """At most count colours by k-means from a spread of the picture's own
    colours (the same picture gives the same result)."""
    flat = [p for row in pixels for p in row]
    distinct = sorted(set(flat))
    if len(distinct) <= count:
        centres = distinct
    else:
        step = len(distinct) / count
        ordered = sorted(distinct, key=lambda c: (0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2], c))
        centres = [ordered[int(i * step)] for i in range(count)]
        for _ in range(12):
            sums = [[0, 0, 0, 0] for _ in centres]
            for p in flat:
                best = min(range(len(centres)), key=lambda i: sum((p[k] - centres[i][k]) ** 2 for k in range(3)))
                s = sums[best]
                s[0] += p[0]
                s[1] += p[1]
                s[2] += p[2]
                s[3] += 1
            centres = [tuple(s[k] // s[3] for k in range(3)) if s[3] else c for s, c in zip(sums, centres)]
    lookup = {}
    for p in set(flat):
        lookup[p] = min(range(len(centres)), key=lambda i: sum((p[k] - centres[i][k]) ** 2 for k in range(3)))
    return centres, [[lookup[p] for p in row] for row in pixels]


def write(name, object_name, pixels):
    centres, indices = quantise(pixels, len(KEYS))
    lines = [f"# The entity image of the {name.replace('_', ' ').lower()}: the sample object",
             f"# objects\\{object_name}.gobj drawn by objview on a framed backdrop, the",
             "# owner's colour in blue. Written by tools/model/make_icons.py.",
             f"picture {SIZE} {SIZE}"]
    for key, colour in zip(KEYS, centres):
        lines.append(f"colour {key} {colour[0]:02X}{colour[1]:02X}{colour[2]:02X}")
    for row in indices:
        lines.append("row " + "".join(KEYS[i] for i in row))
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, f"{name}.tga.picture.txt"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main(build, names):
    build = os.path.abspath(build)
    for name in names or ICONS:
        object_name, lower, distance, pitch, yaw, half_round = ICONS[name]
        with tempfile.TemporaryDirectory() as folder:
            image = shoot(build, object_name, lower, distance, pitch, yaw, half_round, folder)
        write(name, object_name, icon(image))
        print(f"wrote {name}")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
