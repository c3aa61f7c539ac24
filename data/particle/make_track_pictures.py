#!/usr/bin/env python3
"""Writes the picture texts of the ground tracks, the weather and the debug
shapes: data/particle/{waterring,smoke,DebugNode,snow,rain,groundrain}
.picture.txt and data/textures/debug/{circle,vector}.picture.txt. Each is a
plain shape in white (or a given colour) whose alpha carries the form, in 16
steps. Run it again after changing it; its output is what is committed."""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)
KEYS = "0123456789abcdef"


def write(path, comment, width, height, alpha_of, colour="FFFFFF"):
    lines = ["# " + line for line in comment.split("\n")]
    lines.append("# Written by data/particle/make_track_pictures.py.")
    lines.append("picture %d %d" % (width, height))
    for i, key in enumerate(KEYS):
        lines.append("colour %s %s" % (key, colour))
        lines.append("alpha %s %02X" % (key, round(i * 255 / 15)))
    for y in range(height):
        row = ""
        for x in range(width):
            a = alpha_of((x + 0.5) / width, (y + 0.5) / height)
            a = min(max(a, 0.0), 1.0)
            row += KEYS[int(round(a * 15))]
        lines.append("row " + row)
    with open(path, "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def radius(u, v):
    return math.hypot(u - 0.5, v - 0.5) * 2.0


def ring(width):
    def alpha(u, v):
        return 1.0 - abs(radius(u, v) - 0.8) / width
    return alpha


def puff(u, v):
    r = radius(u, v)
    return (1.0 - r) ** 1.5 if r < 1.0 else 0.0


def node(u, v):
    # A diamond with an arrow head pointing up.
    d = abs(u - 0.5) + abs(v - 0.5)
    head = v < 0.5 and abs(u - 0.5) < (0.5 - v) * 0.6
    return 1.0 if d < 0.35 or head else 0.0


def snow(u, v):
    r = radius(u, v)
    return 1.0 if r < 0.5 else max(0.0, 1.0 - (r - 0.5) * 2.0)


def rain(u, v):
    # A thin streak down the middle, faint at its ends.
    across = 1.0 - abs(u - 0.5) * 4.0
    along = math.sin(v * math.pi)
    return max(0.0, across) * along * 0.8


def vector(u, v):
    # An arrow along the picture's height, its head at the bottom: a ground
    # decal turned to a heading lays its picture's bottom edge along that
    # heading (the track markers, turned half a circle more, point with
    # their top). The edge texels stay clear: the decal clamps its texture,
    # and a lit edge would run on to the end of the cells it covers.
    v = 1.0 - v
    shaft = abs(u - 0.5) < 0.08 and 0.3 < v < 0.96
    head = v <= 0.35 and abs(u - 0.5) < (v - 0.02) * 1.2
    return 1.0 if shaft or head else 0.0


particle = HERE
debug = os.path.join(DATA, "textures", "debug")
os.makedirs(debug, exist_ok=True)
write(os.path.join(particle, "waterring.picture.txt"),
      "A ring on water: a soft white circle line on a clear ground.", 32, 32, ring(0.18))
write(os.path.join(particle, "smoke.picture.txt"),
      "A dust puff: a soft round cloud, densest in its middle.", 32, 32, puff, "D8C8A8")
write(os.path.join(particle, "DebugNode.picture.txt"),
      "The marker of a track record: a diamond with an arrow head.", 16, 16, node, "FFE040")
write(os.path.join(particle, "snow.picture.txt"),
      "A snow flake: a small round white dot.", 16, 16, snow)
write(os.path.join(particle, "rain.picture.txt"),
      "A rain drop: a thin pale streak from top to bottom.", 8, 32, rain, "C8D8F0")
write(os.path.join(particle, "groundrain.picture.txt"),
      "A rain splash on the ground: a thin ring.", 16, 16, ring(0.25), "C8D8F0")
write(os.path.join(debug, "circle.picture.txt"),
      "The debug circle: a white ring line.", 64, 64, ring(0.08))
write(os.path.join(debug, "vector.picture.txt"),
      "The debug arrow: a white arrow pointing to the bottom.", 32, 32, vector)
