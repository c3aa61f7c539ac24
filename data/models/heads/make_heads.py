#!/usr/bin/env python3
"""Writes the unit portraits' head models as model and picture texts into
data/models/heads/ (the build makes "heads\\<name>.gobj" and
"heads\\<name>_pc.gtex" of them): the head and shoulders of a sample unit,
drawn with the shapes of tools/model/shapes.py, with the camera
"cameraShape1" close before the face, which the portrait looks through.
Animation 0 ("stand") is the idle head; animation 1 ("talk") opens and
closes the mouth: a dark box on the node "jaw" that rests inside the face,
where the face hides it, and comes forward through it while the unit
speaks.

    python3 data/models/heads/make_heads.py [<name>...]

Sizes and heights are those of the full figures of make_objects.py, so a
head matches its unit.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "model"))
from shapes import Model, Picture, move, scale, sphere_profile  # noqa: E402

# A portrait light: soft ambient, a warm light from the upper left front.
PORTRAIT_LIGHT = (0.45, 0.45, 0.5, 0.8, 0.78, 0.72, 0.5, -0.8, 0.6)


def team_picture(comment, colours):
    """A picture with the owner's colour ("T": black, alpha 255) and one
    swatch per named colour."""
    p = Picture(comment)
    p.colour("T", "000000", "FF")
    p.swatch("team", "T")
    for key, (name, rgb) in zip("abcdefghijkl", colours):
        p.colour(key, rgb)
        p.swatch(name, key)
    return p


# The talk animation's frames and the mouth's depth before the face centre
# at each key: resting inside the head, then out through the face and back.
TALK_FRAMES = 10
TALK_KEYS = ((0, 0.09), (2, 0.128), (4, 0.1), (6, 0.128), (8, 0.095), (9, 0.09))
MOUTH_REST = 0.04


def add_mouth(m, face_y, swatch):
    """The mouth on the node "jaw", 0.075 below the face's centre, and the
    talk animation that moves it."""
    y = face_y - 0.075
    m.nodes.append(("jaw", (0.0, y, MOUTH_REST)))
    mouth = m.mesh("mouth", attach="jaw")
    mouth.box(move(0, 0, 0), (0.06, 0.018, 0.02), swatch)
    m.animations.append(("talk", TALK_FRAMES, [("jaw", frame, (0.0, y, z), (0, 0, 0)) for frame, z in TALK_KEYS]))


def peasant_head():
    p = team_picture("The peasant's head: skin, straw, the hat's band, the eyes, the shirt in\n"
                     "the owner's colour (T).",
                     (("skin", "D9A27C"), ("straw", "E6C85A"), ("band", "B0902E"), ("eyes", "2A1A10")))
    m = Model("The peasant's head and shoulders for the unit portrait: a round face\n"
              "under a wide straw hat, the shirt in the owner's colour.", "heads\\Peasant_Head_pc.gtex", p)
    m.light = PORTRAIT_LIGHT
    head = m.mesh("head")
    head.lathe(scale(1, 1, 0.78), [(0.3, 1.2), (0.25, 1.36), (0.08, 1.43)], 8, "team", smooth=False)
    head.lathe(move(0, 0, 0), [(0.06, 1.4), (0.06, 1.46)], 6, "skin")
    head.lathe(move(0, 0, 0), sphere_profile(0.13, 1.56, 6), 8, "skin")
    for side in (-1, 1):
        head.box(move(0.055 * side, 1.58, 0.12), (0.035, 0.035, 0.02), "eyes")
    head.box(move(0, 1.53, 0.13), (0.03, 0.05, 0.03), "skin")
    head.lathe(move(0, 0, 0), [(0.33, 1.63), (0.31, 1.655), (0.15, 1.68)], 10, "straw", smooth=False)
    head.lathe(move(0, 0, 0), [(0.15, 1.66), (0.15, 1.7)], 10, "band", smooth=False)
    head.lathe(move(0, 0, 0), [(0.15, 1.7), (0.12, 1.8), (0.0, 1.82)], 10, "straw", smooth=False)
    add_mouth(m, 1.56, "eyes")
    m.cameras.append(("cameraShape1", (0.25, 1.66, 1.05), (0, 1.55, 0), 35))
    return m


def swordsman_head():
    p = team_picture("The swordsman's head: skin, steel, dark steel, the eye slit, the tabard\n"
                     "in the owner's colour (T).",
                     (("skin", "D9A27C"), ("steel", "C4CCD4"), ("dark", "4E545C"), ("slit", "1A1A1E")))
    m = Model("The swordsman's head and shoulders for the unit portrait: a face under a\n"
              "pointed helmet with a nose guard, the tabard in the owner's colour.",
              "heads\\Swordsman_Head_pc.gtex", p)
    m.light = PORTRAIT_LIGHT
    head = m.mesh("head")
    head.lathe(scale(1, 1, 0.78), [(0.32, 1.25), (0.23, 1.43), (0.09, 1.5)], 8, "team", smooth=False)
    for side in (-1, 1):
        head.lathe(move(0.3 * side, 1.28, 0), sphere_profile(0.1, 0.08, 4, 0.8)[2:], 8, "steel", smooth=False)
    head.lathe(move(0, 0, 0), [(0.065, 1.47), (0.065, 1.53)], 6, "skin")
    head.lathe(move(0, 0, 0), sphere_profile(0.13, 1.63, 6), 8, "skin")
    head.lathe(move(0, 0, 0), [(0.16, 1.6), (0.165, 1.66), (0.15, 1.74), (0.09, 1.82), (0.0, 1.86)], 10, "steel",
               smooth=False, swatches=["dark", "steel", "steel", "steel"])
    head.box(move(0, 1.6, 0.155), (0.035, 0.12, 0.03), "steel")
    for side in (-1, 1):
        head.box(move(0.055 * side, 1.65, 0.125), (0.04, 0.03, 0.02), "slit")
    add_mouth(m, 1.63, "slit")
    m.cameras.append(("cameraShape1", (0.25, 1.68, 1.1), (0, 1.6, 0), 35))
    return m


HEADS = {"Peasant_Head": peasant_head, "Swordsman_Head": swordsman_head}


def main(names):
    for name in names or HEADS:
        HEADS[name]().write(HERE, name)
        # The shapes name their usual writer; these texts come from here.
        for path in (f"{HERE}/{name}.model.txt", f"{HERE}/{name}_pc.picture.txt"):
            with open(path) as f:
                text = f.read()
            text = text.replace("tools/model/make_objects.py", "data/models/heads/make_heads.py")
            with open(path, "w", newline="\n") as f:
                f.write(text)
        print(f"wrote {name}")


if __name__ == "__main__":
    main(sys.argv[1:])
