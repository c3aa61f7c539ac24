#!/usr/bin/env python3
"""Writes the sample game objects' model and picture texts into
data/models/objects/ (the build makes "objects\\<name>.gobj" and
"objects\\<name>_pc.gtex" of them), and the interface's models into
data/models/Gui/ ("Gui\\<name>.gobj").

    python3 tools/model/make_objects.py [<name>...]

Without names it writes them all. Sizes are in map cells (one unit a
cell): a unit stands about 1.7 high on a ring of radius 0.5, a building
fills its footprint. Units face +z; the buildings are drawn with their
door at +z and then turned half round (FRONT_TO_CAMERA), so that a building
placed facing 0, as a player's are, shows its front to the game's camera.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shapes import Model, Picture, chain, limb, move, scale, sphere_profile, toward, turn_x, turn_y, turn_z  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "models", "objects")

# A portrait light: soft ambient, a warm light from the upper left front.
PORTRAIT_LIGHT = (0.45, 0.45, 0.5, 0.8, 0.78, 0.72, 0.5, -0.8, 0.6)


def team_picture(comment):
    """A picture with the owner's colour ("T": black, alpha 255) ready."""
    p = Picture(comment)
    p.colour("T", "000000", "FF")
    return p


def peasant():
    p = team_picture("The peasant's colours: skin, straw hat, the shirt in the owner's colour\n"
                     "(T), a linen smock, brown trousers, boots, the tool's wood and iron.")
    for key, rgb in (("s", "D9A27C"), ("h", "E6C85A"), ("H", "B0902E"), ("l", "CDB98C"), ("t", "6E4A2A"),
                     ("b", "3B2A1C"), ("w", "8C5E32"), ("i", "8E969E"), ("e", "2A1A10")):
        p.colour(key, rgb)
    p.swatch("team", "T")
    for name, key in (("skin", "s"), ("straw", "h"), ("band", "H"), ("linen", "l"), ("trousers", "t"),
                      ("boots", "b"), ("wood", "w"), ("iron", "i"), ("eyes", "e")):
        p.swatch(name, key)
    m = Model("The peasant: a worker in a wide straw hat with a shirt in the owner's\n"
              "colour over a linen smock, a pickaxe on the right shoulder. About 1.75\n"
              "high, facing +z.", "objects\\Peasant_pc.gtex", p)
    m.light = PORTRAIT_LIGHT
    body = m.mesh("body")
    for side in (-1, 1):
        x = 0.1 * side
        body.box(move(x, 0.06, 0.03), (0.15, 0.12, 0.25), "boots")
        body.box(move(x, 0.42, 0), (0.14, 0.6, 0.16), "trousers")
    body.lathe(scale(1, 1, 0.8), [(0.27, 0.55), (0.24, 0.8), (0.23, 0.96)], 8, "linen", smooth=False)
    body.lathe(scale(1, 1, 0.8), [(0.24, 0.93), (0.24, 0.99)], 8, "trousers", smooth=False)
    body.lathe(scale(1, 1, 0.78), [(0.23, 0.99), (0.25, 1.2), (0.21, 1.36), (0.08, 1.43)], 8, "team", smooth=False)
    body.lathe(move(0, 0, 0), [(0.06, 1.4), (0.06, 1.46)], 6, "skin")
    body.lathe(move(0, 0, 0), sphere_profile(0.13, 1.56, 6), 8, "skin")
    for side in (-1, 1):
        body.box(move(0.055 * side, 1.58, 0.12), (0.035, 0.035, 0.02), "eyes")
    # The hat: a wide brim and a low crown with a band.
    body.lathe(move(0, 0, 0), [(0.33, 1.63), (0.31, 1.655), (0.15, 1.68)], 10, "straw", smooth=False)
    body.lathe(move(0, 0, 0), [(0.15, 1.66), (0.15, 1.7)], 10, "band", smooth=False)
    body.lathe(move(0, 0, 0), [(0.15, 1.7), (0.12, 1.8), (0.0, 1.82)], 10, "straw", smooth=False)
    # Left arm hanging, right arm bent up to hold the pickaxe on the shoulder.
    limb(body, (-0.29, 1.34, 0), (-0.33, 0.98, 0.02), 0.11, 0.12, "team")
    limb(body, (-0.33, 0.98, 0.02), (-0.34, 0.8, 0.04), 0.09, 0.1, "skin")
    limb(body, (0.29, 1.34, 0), (0.32, 1.06, 0.08), 0.11, 0.12, "team")
    limb(body, (0.32, 1.06, 0.08), (0.3, 1.2, 0.28), 0.09, 0.1, "skin")
    # The pickaxe: the handle from before the hand up over the shoulder, the
    # iron head behind it.
    handle_low, handle_high = (0.3, 1.12, 0.42), (0.27, 1.62, -0.32)
    limb(body, handle_low, handle_high, 0.05, 0.05, "wood")
    t, length = toward(handle_low, handle_high)
    body.extrude(t * move(0, length - 0.02, 0) * turn_y(90),
                 [(-0.42, 0.0), (-0.1, 0.06), (0.1, 0.06), (0.42, 0.0), (0.1, -0.04), (-0.1, -0.04)],
                 0.06, "iron")
    m.cameras.append(("cameraShape1", (0.3, 1.75, 1.6), (0, 1.45, 0), 35))
    return m


def swordsman():
    p = team_picture("The swordsman's colours: skin, mail, steel, dark steel, the tabard and the\n"
                     "shield in the owner's colour (T), leather, gold trim, the eye slit.")
    for key, rgb in (("s", "D9A27C"), ("m", "7C848E"), ("S", "C4CCD4"), ("d", "4E545C"), ("l", "5C3B22"),
                     ("g", "D8B040"), ("e", "1A1A1E")):
        p.colour(key, rgb)
    p.swatch("team", "T")
    for name, key in (("skin", "s"), ("mail", "m"), ("steel", "S"), ("dark", "d"), ("leather", "l"),
                      ("gold", "g"), ("slit", "e")):
        p.swatch(name, key)
    m = Model("The swordsman: a soldier in mail with a tabard in the owner's colour, a\n"
              "round shield in the owner's colour on the left arm, a helmet with a nose\n"
              "guard and a sword raised in the right hand. About 1.85 high, facing +z.",
              "objects\\Swordsman_pc.gtex", p)
    m.light = PORTRAIT_LIGHT
    body = m.mesh("body")
    for side in (-1, 1):
        x = 0.11 * side
        body.box(move(x, 0.07, 0.03), (0.16, 0.14, 0.26), "dark")
        body.box(move(x, 0.45, 0), (0.15, 0.62, 0.17), "mail")
    body.lathe(scale(1, 1, 0.78), [(0.27, 0.6), (0.27, 0.95), (0.3, 1.25), (0.23, 1.43), (0.09, 1.5)], 8, "mail",
               smooth=False)
    body.lathe(scale(1, 1, 0.8), [(0.285, 0.9), (0.285, 0.97)], 8, "leather", smooth=False)
    # The tabard: a panel before and behind, to the knees.
    for z in (0.215, -0.215):
        body.box(move(0, 0.95, z), (0.38, 0.86, 0.04), "team")
    body.box(move(0, 1.43, 0), (0.3, 0.05, 0.34), "team")
    # Shoulder plates.
    for side in (-1, 1):
        body.lathe(move(0.3 * side, 1.28, 0), sphere_profile(0.1, 0.08, 4, 0.8)[2:], 8, "steel", smooth=False)
    body.lathe(move(0, 0, 0), [(0.065, 1.47), (0.065, 1.53)], 6, "skin")
    body.lathe(move(0, 0, 0), sphere_profile(0.13, 1.63, 6), 8, "skin")
    # The helmet: a pointed dome, a rim and a nose guard.
    body.lathe(move(0, 0, 0), [(0.16, 1.6), (0.165, 1.66), (0.15, 1.74), (0.09, 1.82), (0.0, 1.86)], 10, "steel",
               smooth=False, swatches=["dark", "steel", "steel", "steel"])
    body.box(move(0, 1.6, 0.155), (0.035, 0.12, 0.03), "steel")
    for side in (-1, 1):
        body.box(move(0.055 * side, 1.65, 0.125), (0.04, 0.03, 0.02), "slit")
    # Right arm forward with the sword held up.
    limb(body, (0.31, 1.38, 0), (0.36, 1.1, 0.1), 0.12, 0.13, "mail")
    limb(body, (0.36, 1.1, 0.1), (0.36, 1.12, 0.34), 0.1, 0.1, "dark")
    hilt_low, tip = (0.36, 1.04, 0.36), (0.36, 1.95, 0.72)
    t, length = toward(hilt_low, tip)
    body.box(t * move(0, 0.1, 0), (0.04, 0.2, 0.04), "leather")
    body.box(t * move(0, 0.2, 0), (0.26, 0.04, 0.05), "gold")
    body.extrude(t * move(0, 0, 0), [(-0.04, 0.22), (0.04, 0.22), (0.04, length - 0.1), (0.0, length),
                                      (-0.04, length - 0.1)], 0.025, "steel")
    # Left arm with the shield before it, turned a little outwards.
    limb(body, (-0.31, 1.38, 0), (-0.36, 1.05, 0.08), 0.12, 0.13, "mail")
    shield = chain(turn_x(90), turn_y(-30), move(-0.38, 1.02, 0.2))
    body.lathe(shield, [(0.0, -0.02), (0.33, -0.02), (0.34, 0.02), (0.31, 0.045)], 12, "steel", smooth=False,
               cap_bottom=False, cap_top=False)
    body.lathe(shield, [(0.31, 0.045), (0.1, 0.07), (0.09, 0.075)], 12, "team", smooth=False, cap_bottom=False,
               cap_top=False)
    body.lathe(shield, [(0.09, 0.075), (0.06, 0.11), (0.0, 0.12)], 8, "steel", smooth=False, cap_bottom=False,
               cap_top=False)
    m.cameras.append(("cameraShape1", (0.3, 1.85, 1.7), (0, 1.5, 0), 35))
    return m


def building_picture(comment, extra=()):
    """The buildings' shared swatches: the owner's colour (T) and its roof
    tiles, plaster, timber, light and dark stone, the door, the windows,
    iron and gold, then the building's own."""
    p = team_picture(comment)
    for key, rgb in (("p", "E6DBBE"), ("w", "5C3C22"), ("s", "9A9890"), ("S", "6E6C66"), ("d", "4A2C16"),
                     ("n", "1E2430"), ("i", "5A5E64"), ("g", "D8B040"), ("r", "3A2A20")) + tuple(extra):
        p.colour(key, rgb)
    p.swatch("team", "T")
    # The roof's tiles: the owner's colour with darker courses.
    p.swatch("tiles", ["TTTTTTTT", "TTTTTTTT", "TTTTTTTT", "rrrrrrrr", "TTTTTTTT", "TTTTTTTT", "TTTTTTTT",
                       "rrrrrrrr"])
    for name, key in (("plaster", "p"), ("timber", "w"), ("stone", "s"), ("darkstone", "S"), ("door", "d"),
                      ("window", "n"), ("iron", "i"), ("gold", "g")):
        p.swatch(name, key)
    return p


BUILDING_LIGHT = (0.5, 0.5, 0.55, 0.75, 0.72, 0.66, 0.5, -0.8, 0.6)
# The game's camera looks at a building placed facing 0 from its -z side.
FRONT_TO_CAMERA = turn_y(180)


def barracks():
    p = building_picture("The barracks' colours: the roof, the banner and the shield in the owner's\n"
                         "colour (T), plaster, timber, light and dark stone, the door, the\n"
                         "windows, iron, gold, the yard's sand and the target's straw.",
                         (("y", "B89E6C"), ("h", "D8C070")))
    p.swatch("sand", "y")
    p.swatch("straw", "h")
    m = Model("The barracks: a long low timber-framed hall across the back of its plot\n"
              "with a gabled roof in the owner's colour and a shield with crossed\n"
              "swords over the door, and before it a fenced training yard of sand with\n"
              "a straw target and a rack of spears. It fills a footprint of 4 x 4\n"
              "cells and stands about 3.6 high; the door faces -z.", "objects\\Barracks_pc.gtex", p)
    b = m.mesh("hall", collide=True, base=FRONT_TO_CAMERA)
    b.box(move(0, 0.1, 0), (3.9, 0.2, 3.9), "stone", {"top": "darkstone"})
    # The yard: sand inside a fence of posts and two rails, open at the
    # front's middle.
    b.box(move(0, 0.22, 0.95), (3.7, 0.04, 1.9), "sand")
    for x in (-1.8, -1.2, -0.6, 0.6, 1.2, 1.8):
        b.box(move(x, 0.55, 1.85), (0.12, 0.7, 0.12), "timber")
    for x0, x1 in ((-1.86, -0.5), (0.5, 1.86)):
        for y in (0.45, 0.75):
            b.box(move((x0 + x1) / 2, y, 1.85), (x1 - x0, 0.07, 0.07), "timber")
    for side in (-1, 1):
        for z in (0.35, 1.1):
            b.box(move(1.85 * side, 0.55, z), (0.12, 0.7, 0.12), "timber")
        for y in (0.45, 0.75):
            b.box(move(1.85 * side, y, 1.1), (0.07, 0.07, 1.5), "timber")
    # The straw target on its post and the spear rack.
    limb(b, (-1.0, 0.22, 1.0), (-1.0, 1.0, 1.0), 0.08, 0.08, "timber")
    b.lathe(chain(turn_x(90), move(-1.0, 1.2, 1.0)), [(0.0, -0.08), (0.32, -0.08), (0.32, 0.08), (0.0, 0.08)], 10,
            "straw", smooth=False, swatches=["straw", "straw", "team"])
    b.lathe(chain(turn_x(90), move(-1.0, 1.2, 1.0)), [(0.0, 0.08), (0.1, 0.08), (0.0, 0.1)], 8, "team", smooth=False,
            cap_bottom=False)
    for x in (0.9, 1.5):
        limb(b, (x, 0.22, 0.75), (x, 1.05, 0.75), 0.08, 0.08, "timber")
    b.box(move(1.2, 0.95, 0.75), (0.75, 0.06, 0.1), "timber")
    for x in (0.98, 1.1, 1.22, 1.34, 1.46):
        limb(b, (x, 0.3, 0.82), (x, 1.55, 0.7), 0.04, 0.04, "timber")
        b.lathe(chain(move(0, -0.02, 0), toward((x, 1.55, 0.7), (x, 1.85, 0.68))[0]), [(0.04, 0.0), (0.0, 0.22)], 4,
                "iron", smooth=False)
    # The hall: plaster walls framed in timber.
    b.box(move(0, 1.05, -0.9), (3.7, 1.7, 1.9), "plaster")
    for x in (-1.85, -0.62, 0.62, 1.85):
        for z in (-1.85, 0.05):
            b.box(move(x, 1.05, z), (0.16, 1.7, 0.16), "timber")
    for z in (-1.86, 0.06):
        b.box(move(0, 1.85, z), (3.86, 0.14, 0.14), "timber")
        b.box(move(0, 1.05, z), (3.86, 0.1, 0.1), "timber")
    # Gable ends in plaster and the roof's two slopes, overhanging; the
    # ridge runs along x.
    b.extrude(chain(turn_y(90), move(0, 0, -0.9)), [(-0.95, 1.9), (0.95, 1.9), (0, 2.95)], 3.7, "plaster")
    for side in (-1, 1):
        limb(b, (0, 1.72, -0.9 + 1.25 * side), (0, 3.05, -0.9), 4.1, 0.12, "tiles")
    limb(b, (-2.05, 3.05, -0.9), (2.05, 3.05, -0.9), 0.16, 0.16, "timber")
    # The door, its frame and the shield with crossed swords over it.
    b.box(move(0, 0.85, 0.06), (0.8, 1.3, 0.08), "door")
    b.box(move(0, 1.56, 0.1), (1.0, 0.12, 0.1), "timber")
    for x in (-0.45, 0.45):
        b.box(move(x, 0.85, 0.1), (0.1, 1.3, 0.1), "timber")
    shield = chain(turn_x(90), move(0, 2.3, 0.06))
    b.lathe(shield, [(0.0, 0.0), (0.34, 0.0), (0.32, 0.05), (0.0, 0.09)], 10, "team", smooth=False,
            cap_bottom=False, cap_top=False, swatches=["gold", "team", "team"])
    for angle in (35, -35):
        b.box(chain(turn_z(angle), move(0, 2.3, 0.17)), (0.07, 0.75, 0.03), "iron")
        b.box(chain(move(0, -0.3, 0.01), turn_z(angle), move(0, 2.3, 0.17)), (0.22, 0.05, 0.03), "gold")
    # Windows on the front and the sides.
    for x in (-1.25, 1.25):
        b.box(move(x, 1.35, 0.07), (0.5, 0.45, 0.06), "window")
    for side in (-1, 1):
        b.box(move(1.86 * side, 1.35, -0.9), (0.06, 0.45, 0.5), "window")
    # A pennant in the owner's colour on the ridge's end.
    limb(b, (1.9, 3.05, -0.9), (1.9, 3.7, -0.9), 0.05, 0.05, "timber")
    b.extrude(move(1.9, 0, -0.9), [(0.0, 3.35), (0.0, 3.65), (0.55, 3.5)], 0.03, "team")
    m.light = BUILDING_LIGHT
    m.cameras.append(("cameraShape1", (-3.4, 3.6, -6.4), (0, 1.3, 0), 45))
    return m


def town_hall():
    p = building_picture("The town hall's colours: the roofs, the clock's face and the banners in\n"
                         "the owner's colour (T), plaster, timber, light and dark stone, the\n"
                         "doors, the windows, iron and gold.")
    m = Model("The town hall: a broad two-storey hall of plaster on a stone plinth with\n"
              "stone corners, a hipped roof in the owner's colour and on its middle a\n"
              "square clock tower with a spire and a gold finial, a pillared porch with a\n"
              "pediment and steps before the double doors at the front (-z), and a banner\n"
              "in the owner's colour on each side of the porch. It fills a footprint of\n"
              "4 x 4 cells and stands about 6.4 high.", "objects\\Town_Hall_pc.gtex", p)
    h = m.mesh("hall", collide=True, base=FRONT_TO_CAMERA)
    h.box(move(0, 0.15, 0), (3.95, 0.3, 3.95), "stone", {"top": "darkstone"})
    # The two storeys, a band of timber between them, stone corners.
    h.box(move(0, 1.5, -0.25), (3.4, 2.4, 2.9), "plaster")
    h.box(move(0, 1.5, -0.25), (3.46, 0.12, 2.96), "timber")
    for x in (-1.66, 1.66):
        for z in (-1.66, 1.16):
            h.box(move(x, 1.5, z), (0.3, 2.4, 0.3), "stone", {"top": "darkstone"})
    h.box(move(0, 2.75, -0.25), (3.56, 0.12, 3.06), "darkstone")
    # Windows, two rows on the front and the back, one on each side.
    for x in (-1.15, -0.55, 0.55, 1.15):
        for y in (1.0, 2.1):
            # The porch hides the middle of the front.
            if abs(x) > 1:
                h.box(move(x, y, 1.21), (0.34, 0.5, 0.06), "window")
            h.box(move(x, y, -1.71), (0.34, 0.5, 0.06), "window")
    for side in (-1, 1):
        for z in (-0.85, 0.35):
            h.box(move(1.71 * side, 2.1, z), (0.06, 0.5, 0.34), "window")
    # The hipped roof: a low pyramid stretched along x over the walls.
    h.lathe(chain(turn_y(45), scale(1.18, 1.0, 1.0), move(0, 2.81, -0.25)), [(2.35, 0.0), (0.7, 1.05)], 4, "tiles",
            smooth=False)
    # The clock tower: a square body, the clock's face, a small roof band
    # and a four-sided spire with a gold ball.
    h.box(move(0, 4.15, -0.25), (0.95, 1.0, 0.95), "plaster", {"top": "darkstone"})
    for x in (-0.45, 0.45):
        for z in (-0.7, 0.2):
            h.box(move(x, 4.15, z), (0.12, 1.0, 0.12), "timber")
    h.lathe(chain(turn_x(90), move(0, 4.2, 0.23)), [(0.0, 0.0), (0.3, 0.0), (0.3, 0.04), (0.0, 0.04)], 12, "team",
            smooth=False, swatches=["gold", "team", "team"])
    h.box(move(0, 4.28, 0.29), (0.04, 0.22, 0.02), "iron")
    h.box(chain(turn_z(60), move(0.07, 4.16, 0.29)), (0.03, 0.17, 0.02), "iron")
    h.box(move(0, 4.7, -0.25), (1.1, 0.1, 1.1), "darkstone")
    h.lathe(chain(turn_y(45), move(0, 4.75, -0.25)), [(0.78, 0.0), (0.0, 1.35)], 4, "tiles", smooth=False)
    h.lathe(move(0, 6.05, -0.25), sphere_profile(0.1, 0.12, 4), 6, "gold", smooth=False)
    limb(h, (0, 6.25, -0.25), (0, 6.45, -0.25), 0.03, 0.03, "gold")
    # The porch: steps, two pillars, a pediment and the double doors.
    for y, z, width in ((0.35, 1.72, 1.7), (0.45, 1.55, 1.5)):
        h.box(move(0, y, z), (width, 0.1, 0.5), "stone", {"top": "darkstone"})
    for x in (-0.6, 0.6):
        h.lathe(move(x, 0.5, 1.55), [(0.12, 0.0), (0.12, 1.35)], 8, "stone", smooth=True)
        h.box(move(x, 0.5, 1.55), (0.3, 0.08, 0.3), "darkstone")
    h.box(move(0, 1.9, 1.45), (1.6, 0.14, 0.55), "darkstone")
    h.extrude(move(0, 0, 1.47), [(-0.85, 1.97), (0.85, 1.97), (0, 2.5)], 0.5, "team", side_swatch="tiles")
    for x in (-0.2, 0.2):
        h.box(move(x, 0.95, 1.22), (0.38, 1.3, 0.06), "door")
    h.box(move(0, 1.65, 1.23), (0.9, 0.1, 0.08), "gold")
    # The banners on the front corners: a bar over each, the cloth hanging
    # down to a point.
    for x in (-1.66, 1.66):
        h.box(move(x, 2.55, 1.34), (0.4, 0.05, 0.06), "iron")
        h.box(move(x, 2.12, 1.33), (0.32, 0.8, 0.03), "team")
        h.extrude(move(x, 0, 1.33), [(-0.16, 1.73), (0.16, 1.73), (0.0, 1.55)], 0.03, "team")
    m.light = BUILDING_LIGHT
    m.cameras.append(("cameraShape1", (-3.2, 5.0, -7.6), (0, 2.4, 0), 45))
    return m


def watch_tower():
    p = building_picture("The watch tower's colours: the roof, the banner and the shields in the\n"
                         "owner's colour (T), plaster, timber, light and dark stone, the door,\n"
                         "the arrow slits, iron and gold.")
    m = Model("The watch tower: a tall round tower of stone, narrowing upwards, with a\n"
              "door and arrow slits, a ring of battlements on a timber gallery, a\n"
              "conical roof in the owner's colour on four posts above it and a banner on\n"
              "its top. It fills a footprint of 2 x 2 cells and stands about 7.3 high.",
              "objects\\Watch_Tower_pc.gtex", p)
    t = m.mesh("tower", collide=True, base=FRONT_TO_CAMERA)
    t.lathe(move(0, 0, 0), [(0.95, 0.0), (0.95, 0.25)], 8, "darkstone", smooth=False)
    t.lathe(move(0, 0, 0), [(0.78, 0.25), (0.72, 2.3), (0.74, 2.3), (0.74, 2.45), (0.7, 2.45), (0.64, 4.5)], 10,
            "stone", smooth=False, swatches=["stone", "darkstone", "darkstone", "darkstone", "stone"])
    # The door at the foot and the arrow slits.
    t.box(move(0, 0.75, 0.74), (0.45, 1.0, 0.1), "door")
    t.box(move(0, 1.3, 0.76), (0.55, 0.1, 0.1), "timber")
    for y, angle in ((1.9, 90), (3.1, 0), (3.1, 120), (3.1, 240), (3.7, 60), (3.7, 180), (3.7, 300)):
        t.box(chain(move(0, y, 0.7), turn_y(angle)), (0.08, 0.4, 0.08), "window")
    # The gallery: a wider timber floor on brackets, battlements round it.
    t.lathe(move(0, 0, 0), [(0.64, 4.3), (0.92, 4.55), (0.92, 4.7)], 10, "timber", smooth=False)
    for k in range(10):
        t.box(chain(move(0, 5.0, 0.84), turn_y(36 * k + 18)), (0.3, 0.6, 0.14), "stone", {"top": "darkstone"})
    # Two shields in the owner's colour on the battlements, front and back.
    for angle in (0, 180):
        t.lathe(chain(turn_x(90), move(0, 0, 0.93), turn_y(angle + 18), move(0, 4.95, 0)),
                [(0.0, 0.0), (0.16, 0.0), (0.0, 0.05)], 8, "team", smooth=False, cap_bottom=False)
    # The roof on four posts: a cone of tiles, a gold knob and the banner.
    for k in range(4):
        t.box(chain(move(0, 5.55, 0.7), turn_y(90 * k + 45)), (0.1, 1.1, 0.1), "timber")
    t.lathe(move(0, 6.05, 0), [(1.02, 0.0), (0.55, 0.45), (0.0, 1.05)], 10, "tiles", smooth=False)
    t.lathe(move(0, 7.08, 0), sphere_profile(0.07, 0.07, 4), 6, "gold", smooth=False)
    limb(t, (0, 7.1, 0), (0, 7.7, 0), 0.04, 0.04, "timber")
    t.extrude(move(0, 0, 0), [(0.0, 7.3), (0.0, 7.65), (0.6, 7.48)], 0.03, "team")
    m.light = BUILDING_LIGHT
    m.cameras.append(("cameraShape1", (-2.6, 6.4, -6.0), (0, 4.0, 0), 45))
    return m


def gold_mine():
    p = team_picture("The gold mine's colours: rock in three shades, timber, the dark of the\n"
                     "shaft, gold and its shine, the pennant in the owner's colour (T), rails.")
    for key, rgb in (("r", "8A7A66"), ("R", "6A5C4C"), ("q", "A69884"), ("w", "6A4626"), ("k", "0E0C0A"),
                     ("g", "E8B820"), ("G", "FFE070"), ("i", "4C4E52"), ("m", "5E7A3A")):
        p.colour(key, rgb)
    p.swatch("team", "T")
    for name, key in (("rock", "r"), ("darkrock", "R"), ("lightrock", "q"), ("timber", "w"), ("shaft", "k"),
                      ("gold", "g"), ("shine", "G"), ("iron", "i"), ("moss", "m")):
        p.swatch(name, key)
    m = Model("The gold mine: a rocky mound with gold showing in it, a timbered shaft\n"
              "at its front (+z) with a cart of gold before it, a pennant in the owner's\n"
              "colour on top. It fills a footprint of 3 x 3 cells and stands about 2.4\n"
              "high.", "objects\\Gold_Mine_pc.gtex", p)
    g = m.mesh("mine", collide=True)
    g.lathe(chain(scale(1.0, 1.0, 0.92), turn_y(10)),
            [(1.5, 0.0), (1.42, 0.35), (1.2, 0.85), (0.85, 1.3), (0.45, 1.6), (0.0, 1.7)], 7, "rock", smooth=False,
            swatches=["darkrock", "rock", "rock", "lightrock", "moss"])
    # Boulders on the mound.
    for x, z, r, h, turn in ((-0.9, 0.6, 0.45, 0.7, 20), (0.95, -0.5, 0.5, 0.9, 50), (-0.5, -0.9, 0.5, 1.2, 0),
                             (0.3, 0.2, 0.45, 1.9, 30)):
        g.lathe(chain(turn_y(turn), move(x, 0, z)), [(r, 0.0), (r * 0.9, h * 0.6), (r * 0.4, h), (0.0, h + 0.1)], 5,
                "rock", smooth=False, swatches=["darkrock", "rock", "lightrock"])
    # Gold in the rock.
    for x, y, z, s in ((-0.6, 1.2, 0.55, 0.28), (0.7, 1.05, 0.55, 0.25), (0.1, 1.5, -0.4, 0.3),
                       (-1.05, 0.7, -0.5, 0.28), (1.1, 0.65, 0.35, 0.22), (0.45, 1.35, 0.35, 0.22),
                       (-0.2, 1.55, 0.25, 0.22), (1.0, 0.8, -0.7, 0.25)):
        g.lathe(chain(turn_y(30), move(x, y - s, z)), [(0.0, 0.0), (s, s), (0.0, 2 * s)], 4, "gold", smooth=False,
                swatches=["gold", "shine"])
    # The shaft: a timber frame before a dark opening.
    g.box(move(0, 0.6, 1.05), (1.1, 1.2, 0.6), "darkrock", {"front": "shaft"})
    for x in (-0.52, 0.52):
        g.box(move(x, 0.65, 1.38), (0.16, 1.3, 0.16), "timber")
    g.box(move(0, 1.35, 1.4), (1.4, 0.18, 0.2), "timber")
    # A heap of gold at the shaft's mouth.
    g.lathe(chain(turn_y(15), move(-0.7, 0, 1.25)), [(0.35, 0.0), (0.22, 0.16), (0.0, 0.3)], 6, "gold",
            smooth=False, swatches=["gold", "shine"])
    # The cart beside the shaft: a box on wheels heaped with gold.
    g.box(move(0.95, 0.4, 1.2), (0.5, 0.35, 0.7), "timber")
    g.lathe(move(0.95, 0.57, 1.2), [(0.3, 0.0), (0.0, 0.22)], 4, "gold", smooth=False, swatches=["shine"])
    for dz in (-0.22, 0.22):
        for dx in (-0.27, 0.27):
            g.lathe(chain(turn_z(90), move(0.95 + dx, 0.14, 1.2 + dz)), [(0.13, -0.03), (0.13, 0.03)], 8, "iron",
                    smooth=False)
    for x in (-0.3, 0.3):
        g.box(move(x, 0.03, 1.7), (0.06, 0.06, 0.8), "iron")
    # The pennant on top.
    limb(g, (0.3, 1.9, 0.2), (0.3, 2.7, 0.2), 0.05, 0.05, "timber")
    g.extrude(move(0.3, 0, 0.2), [(0.0, 2.35), (0.0, 2.65), (0.5, 2.5)], 0.03, "team")
    m.light = (0.5, 0.5, 0.55, 0.75, 0.72, 0.66, 0.5, -0.8, 0.6)
    m.cameras.append(("cameraShape1", (2.5, 3.2, 5.5), (0, 1.0, 0), 45))
    return m


def oak():
    p = team_picture("The oak's colours: bark in two shades, leaves in four greens.")
    for key, rgb in (("b", "5E4128"), ("B", "3E2A1A"), ("1", "3E7A2A"), ("2", "2E6222"), ("3", "56923A"),
                     ("4", "24501C")):
        p.colour(key, rgb)
    for name, key in (("bark", "b"), ("darkbark", "B"), ("leaf1", "1"), ("leaf2", "2"), ("leaf3", "3"),
                      ("leaf4", "4")):
        p.swatch(name, key)
    m = Model("The oak: a thick trunk and four rounded clumps of leaves, each on its own\n"
              "branch. The branches hang on the nodes \"sway0\" to \"sway3\" where they\n"
              "leave the trunk, so that the wind bends each clump about its branch's\n"
              "foot. About 4.3 high with a crown some 3 across; one cell at its foot.",
              "objects\\Oak_pc.gtex", p)
    trunk = m.mesh("trunk")
    trunk.lathe(move(0, 0, 0), [(0.34, 0.0), (0.24, 0.3), (0.19, 1.2), (0.2, 1.75), (0.13, 2.1)], 7, "bark",
                smooth=False, swatches=["darkbark", "bark", "bark", "bark"])
    # Roots at the foot.
    for angle in (20, 140, 260):
        a = math.radians(angle)
        limb(trunk, (0.1 * math.sin(a), 0.2, 0.1 * math.cos(a)), (0.5 * math.sin(a), 0.0, 0.5 * math.cos(a)),
             0.14, 0.1, "darkbark")
    # node, its place, the clump's centre from it, radius, height factor, greens (bottom to top)
    clumps = (
        ("sway0", (0.0, 2.0, 0.0), (0.0, 1.15, 0.0), 1.1, 0.8, ["leaf4", "leaf2", "leaf1", "leaf3", "leaf3"]),
        ("sway1", (0.12, 1.75, 0.06), (0.72, 0.65, 0.3), 0.92, 0.78, ["leaf4", "leaf2", "leaf1", "leaf1", "leaf3"]),
        ("sway2", (-0.12, 1.65, 0.06), (-0.68, 0.72, 0.4), 0.9, 0.78, ["leaf4", "leaf2", "leaf2", "leaf1", "leaf3"]),
        ("sway3", (0.0, 1.8, -0.12), (0.05, 0.68, -0.75), 0.92, 0.78, ["leaf4", "leaf2", "leaf1", "leaf3", "leaf3"]),
    )
    for index, (node, at, centre, radius, squash, greens) in enumerate(clumps):
        m.nodes.append((node, at))
        clump = m.mesh(f"crown{index}", attach=node)
        limb(clump, (0.0, -0.1, 0.0), (centre[0] * 0.8, centre[1] * 0.8 - 0.2, centre[2] * 0.8), 0.14, 0.14, "bark")
        clump.lathe(chain(turn_y(index * 25), move(*centre)), sphere_profile(radius, 0.0, 5, squash), 7, "leaf1",
                    smooth=False, swatches=greens)
    m.light = (0.5, 0.5, 0.55, 0.75, 0.72, 0.66, 0.5, -0.8, 0.6)
    m.cameras.append(("cameraShape1", (3.0, 4.0, 7.0), (0, 2.2, 0), 45))
    return m


def rock_cliff():
    p = team_picture("The rock cliff's colours: stone in four shades, lichen and moss.")
    for key, rgb in (("a", "8E8C86"), ("b", "74726C"), ("c", "5A5854"), ("d", "A8A69E"), ("l", "9A9A6A"),
                     ("m", "4E6E34")):
        p.colour(key, rgb)
    for name, key in (("stone", "a"), ("darkstone", "b"), ("shadow", "c"), ("lightstone", "d"), ("lichen", "l"),
                      ("moss", "m")):
        p.swatch(name, key)
    m = Model("The rock cliff: a crag of broad tilted stone blocks, the tallest about 1.9\n"
              "high, with moss on the tops, some 2 across, on a stone foot that fills its tile.", "objects\\Rock_Cliff_pc.gtex", p)
    r = m.mesh("crag")
    # x, z, radius, height, lean about z, lean about x, turn, sides
    for x, z, radius, height, lean_z, lean_x, turn, sides in (
            (0.0, -0.1, 0.75, 1.9, 5, -4, 0, 5), (0.55, 0.2, 0.6, 1.3, -12, 6, 30, 5),
            (-0.55, 0.15, 0.62, 1.2, 12, 8, 70, 6), (0.15, 0.45, 0.5, 0.8, 4, 14, 15, 5),
            (-0.2, -0.55, 0.5, 1.0, 8, -14, 50, 5)):
        r.lathe(chain(turn_y(turn), scale(1.0, 1.0, 0.75), turn_z(lean_z), turn_x(lean_x), move(x, -0.05, z)),
                [(radius, 0.0), (radius * 0.95, height * 0.4), (radius * 0.8, height * 0.8), (radius * 0.5, height)],
                sides, "stone", smooth=False, swatches=["darkstone", "stone", "lightstone"], cap_top="moss")
    # A stone foot over the whole 2 x 2 tile, so that no ground the crag
    # stands in for shows between its blocks.
    r.box(move(0.0, 0.3, 0.0), (2.0, 0.6, 2.0), "darkstone", sides={"bottom": None, "top": "shadow"})
    for x, z, radius in ((0.7, 0.55, 0.2), (-0.7, -0.1, 0.18), (-0.1, 0.6, 0.16)):
        r.lathe(move(x, 0, z), [(radius, 0.0), (radius * 0.8, radius * 0.8), (0.0, radius * 1.2)], 5, "shadow",
                smooth=False, swatches=["shadow", "lichen"])
    m.light = (0.5, 0.5, 0.55, 0.75, 0.72, 0.66, 0.5, -0.8, 0.6)
    return m


def fire_arrow():
    p = team_picture("The fire arrow's colours: the shaft's wood, the iron head, flames from\n"
                     "white-yellow to red, the fletching in the owner's colour (T).")
    for key, rgb in (("w", "9A6A3A"), ("i", "50545A"), ("y", "FFF0A0"), ("o", "FFA020"), ("r", "E04010"),
                     ("s", "5A5048")):
        p.colour(key, rgb)
    p.swatch("team", "T")
    for name, key in (("wood", "w"), ("iron", "i"), ("hot", "y"), ("flame", "o"), ("red", "r"), ("soot", "s")):
        p.swatch(name, key)
    m = Model("The fire arrow: a shaft 1.1 long along +z, the way it flies, with an iron\n"
              "head wrapped in flames and fletching in the owner's colour; its middle at\n"
              "the origin.", "objects\\Fire_Arrow_pc.gtex", p)
    a = m.mesh("arrow")
    along = turn_x(90)  # lathes stand on +y; the arrow lies along +z
    a.lathe(chain(along, move(0, 0, -0.55)), [(0.025, 0.0), (0.025, 0.9)], 6, "wood")
    a.lathe(chain(along, move(0, 0, 0.35)), [(0.0, 0.0), (0.07, 0.02), (0.07, 0.06), (0.0, 0.2)], 4, "iron",
            smooth=False)
    # The flames: a hot core and tongues trailing back from the head.
    a.lathe(chain(along, move(0, 0, 0.1)), sphere_profile(0.1, 0.14, 4, 1.4), 7, "flame", smooth=False,
            swatches=["red", "flame", "hot", "hot"])
    for angle, length in ((0, 0.38), (72, 0.3), (144, 0.42), (216, 0.28), (288, 0.35)):
        spin = turn_z(angle)
        a.lathe(chain(turn_x(-90), turn_x(12), spin, move(0, 0, 0.22)), [(0.07, 0.0), (0.04, length * 0.5),
                                                                          (0.0, length)], 4, "flame", smooth=False,
                swatches=["flame", "red"])
    a.box(move(0, 0, 0.12), (0.06, 0.06, 0.12), "soot")
    # The fletching: three vanes at the back.
    for angle in (0, 120, 240):
        a.extrude(chain(turn_y(-90), turn_z(angle)), [(-0.55, 0.0), (-0.28, 0.0), (-0.34, 0.09), (-0.55, 0.1)],
                  0.01, "team")
    return m


def mana_potion():
    p = team_picture("The mana potion's colours: glass and the potion in four blues, the cork,\n"
                     "the seal's wax and the ribbon in the owner's colour (T).")
    for key, rgb in (("a", "2850D8"), ("b", "1A34A0"), ("c", "60A0FF"), ("d", "C0E0FF"), ("k", "A07848"),
                     ("x", "B02A2A")):
        p.colour(key, rgb)
    p.swatch("team", "T")
    for name, key in (("potion", "a"), ("deep", "b"), ("glow", "c"), ("shine", "d"), ("cork", "k"), ("wax", "x")):
        p.swatch(name, key)
    m = Model("The mana potion: a round flask of glowing blue with a long neck, a cork\n"
              "and a ribbon in the owner's colour, about 0.6 high.", "objects\\Mana_Potion_pc.gtex", p)
    b = m.mesh("flask")
    body = sphere_profile(0.22, 0.22, 6)
    b.lathe(move(0, 0, 0), body, 10, "potion", smooth=True, swatches=["deep", "deep", "potion", "potion", "glow",
                                                                      "glow"])
    b.lathe(move(0, 0, 0), [(0.07, 0.42), (0.055, 0.46), (0.055, 0.54), (0.075, 0.56), (0.075, 0.58)], 8, "glow",
            smooth=False, swatches=["glow", "shine", "shine", "shine"])
    b.lathe(move(0, 0, 0), [(0.05, 0.58), (0.06, 0.64), (0.04, 0.66)], 8, "cork", smooth=False)
    b.lathe(move(0, 0, 0), [(0.062, 0.48), (0.062, 0.52)], 8, "team", smooth=False)
    limb(b, (0.05, 0.5, 0.03), (0.12, 0.36, 0.08), 0.05, 0.01, "team")
    limb(b, (0.05, 0.5, -0.03), (0.1, 0.38, -0.1), 0.05, 0.01, "team")
    # A sparkle of shine on the glass, towards the light.
    b.lathe(chain(turn_x(-40), turn_y(-30), move(-0.08, 0.32, 0.12)), [(0.0, 0.0), (0.05, 0.02), (0.0, 0.04)], 5,
            "shine", smooth=False)
    m.light = PORTRAIT_LIGHT
    return m


def order_marker():
    p = team_picture("The order marker's colours: the pole's white and the flag and the ground\n"
                     "ring in the colour it is drawn in (T).")
    p.colour("w", "F4F4F0")
    p.swatch("team", "T")
    p.swatch("pole", "w")
    m = Model("The order marker: a white pole 1.1 high with a flag and a flat ring at its\n"
              "foot in the colour it is drawn in, standing where a queued order or a rally\n"
              "point leads.", "objects\\Order_Marker_pc.gtex", p)
    k = m.mesh("marker")
    k.lathe(move(0, 0, 0), [(0.03, 0.0), (0.03, 1.1), (0.0, 1.14)], 6, "pole", smooth=False)
    k.extrude(move(0, 0, 0), [(0.03, 1.08), (0.45, 0.96), (0.03, 0.82)], 0.02, "team")
    k.lathe(move(0, 0, 0), [(0.3, 0.03), (0.18, 0.03)], 12, "team", smooth=False, cap_bottom=False, cap_top=False)
    return m


def spell_area():
    p = Picture("The spell area's ring: a pale green.")
    p.colour("g", "8CFFB0")
    p.swatch("ring", "g")
    m = Model("The aimed spell's area: a flat ring of radius 0.9 lying on the ground,\n"
              "drawn scaled by the area's radius.", "Gui\\fx_spellarea_pc.gtex", p)
    r = m.mesh("ring")
    r.lathe(move(0, 0, 0), [(0.9, 0.05), (0.78, 0.05)], 24, "ring", smooth=False, cap_bottom=False, cap_top=False)
    return m


# The minimap signals by file: their colour, as the interface picks them
# (a signal of kind k takes Signal1, Signal2, Signal4, Signal3 for k mod 4
# = 0, 1, 2, 3): resources low, an alert, an attack target, a move target.
SIGNAL_COLOURS = {"Signal1": ("a warm yellow", "FFD040"), "Signal2": ("a red", "FF4030"),
                  "Signal3": ("a green", "60F060"), "Signal4": ("an orange", "FF9020")}
SIGNAL_FRAMES = 90


def signal(name):
    words, rgb = SIGNAL_COLOURS[name]
    p = Picture(f"The minimap signal's colour: {words}.")
    p.colour("s", rgb)
    p.swatch("signal", "s")
    m = Model("A minimap signal: a square frame of half width 0.5 facing the viewer (the\n"
              "x-y plane, towards -z), drawn at a tenth of its size over the minimap, turning half\n"
              f"round in its {SIGNAL_FRAMES} frames (3 seconds), after which the signal ends.",
              f"Gui\\{name}_pc.gtex", p, rest=False)
    m.nodes.append(("spin", (0.0, 0.0, 0.0)))
    frame = m.mesh("frame", attach="spin")
    frame.lathe(turn_x(-90), [(0.5, 0.0), (0.36, 0.0)], 4, "signal", smooth=False, cap_bottom=False, cap_top=False)
    last = SIGNAL_FRAMES - 1
    m.animations.append(("signal", SIGNAL_FRAMES, [("spin", 0, (0, 0, 0), (0, 0, 0)),
                                                   ("spin", last // 2, (0, 0, 0), (0, 0, 90)),
                                                   ("spin", last, (0, 0, 0), (0, 0, 180))]))
    return m


def wall():
    p = team_picture("The wall's colours: stone in three shades, the coping's dark stone and\n"
                     "the pennants in the owner's colour (T).")
    for key, rgb in (("s", "A29E94"), ("S", "7C7870"), ("l", "BEB9AE"), ("c", "5E5B56")):
        p.colour(key, rgb)
    p.swatch("team", "T")
    # The wall's face: courses of light and dark blocks.
    p.swatch("blocks", ["ssssSsss", "ssssSsss", "SSSSSSSS", "sSssssss", "sSssssss", "SSSSSSSS", "sssssSll",
                        "sssssSll"])
    for name, key in (("stone", "s"), ("coping", "c"), ("light", "l")):
        p.swatch(name, key)
    m = Model("The long wall: a stone wall 10 long along z (its nominal length: the\n"
              "drawing stretches it along the piece), 0.8 thick and 1.8 high on a wider\n"
              "footing, a dark coping with five merlons, and a pennant in the owner's\n"
              "colour at each end.", "objects\\Wall_pc.gtex", p)
    w = m.mesh("wall", collide=True)
    w.box(move(0, 0.15, 0), (1.1, 0.3, 10.0), "coping")
    w.box(move(0, 1.05, 0), (0.8, 1.5, 9.8), "blocks", {"top": "stone"})
    w.box(move(0, 1.86, 0), (0.9, 0.12, 9.9), "coping")
    for z in (-4.2, -2.1, 0.0, 2.1, 4.2):
        w.box(move(0, 2.17, z), (0.8, 0.5, 0.9), "stone", {"top": "light"})
    for z in (-4.7, 4.7):
        limb(w, (0, 2.4, z), (0, 3.2, z), 0.04, 0.04, "coping")
        w.box(move(0.22, 3.0, z), (0.4, 0.28, 0.03), "team")
    m.light = (0.5, 0.5, 0.55, 0.75, 0.72, 0.66, 0.5, -0.8, 0.6)
    m.cameras.append(("cameraShape1", (9.0, 5.0, 6.0), (0, 1.2, 0), 45))
    return m


# The chess pieces: turned figures on a round foot, a band in the owner's
# colour; the profile's (radius, height) points above the foot by piece.
CHESS_PIECES = {
    "Pawn": ("the pawn, 0.9 high, a ball on a short stem",
             [(0.2, 0.2), (0.12, 0.5), (0.16, 0.62), (0.18, 0.76), (0.12, 0.88), (0.0, 0.9)]),
    "Bishop": ("the bishop, 1.3 high, a pointed mitre",
               [(0.2, 0.2), (0.12, 0.8), (0.2, 0.98), (0.14, 1.2), (0.0, 1.3)]),
    "Knight": ("the knight, 1.2 high, a block of a head",
               [(0.22, 0.2), (0.15, 0.7), (0.24, 0.86), (0.24, 1.1), (0.0, 1.2)]),
    "Rook": ("the rook, 1.1 high, a broad tower",
             [(0.24, 0.2), (0.2, 0.86), (0.28, 0.92), (0.28, 1.1), (0.0, 1.1)]),
    "Queen": ("the queen, 1.5 high, a crown of a wide rim",
              [(0.22, 0.2), (0.13, 1.1), (0.26, 1.3), (0.18, 1.42), (0.0, 1.5)]),
    "King": ("the king, 1.7 high, a flat top under a cross",
             [(0.24, 0.2), (0.14, 1.2), (0.26, 1.38), (0.22, 1.5), (0.0, 1.5)]),
    "Squire": ("the squire (the piece of the larger game), 1.0 high, a cone",
               [(0.24, 0.2), (0.16, 0.8), (0.0, 1.0)]),
}


def chess_piece(name):
    words, profile = CHESS_PIECES[name]
    p = team_picture(f"The chess {name.lower()}'s colours: pale wood and the owner's colour (T).")
    p.colour("w", "E8D8B0")
    p.swatch("team", "T")
    p.swatch("wood", "w")
    m = Model(f"The chess piece {words}, on a foot of radius 0.3.", f"objects\\Chess_{name}_pc.gtex", p)
    b = m.mesh("piece")
    b.lathe(move(0, 0, 0), [(0.3, 0.0), (0.3, 0.1), (0.22, 0.2)], 10, "team", smooth=False)
    b.lathe(move(0, 0, 0), profile, 10, "wood", smooth=False)
    if name == "King":
        b.box(move(0, 1.62, 0), (0.06, 0.24, 0.06), "team")
        b.box(move(0, 1.64, 0), (0.2, 0.06, 0.06), "team")
    if name == "Knight":
        b.box(move(0, 1.0, 0.16), (0.16, 0.14, 0.2), "wood")
    m.light = PORTRAIT_LIGHT
    return m


def chess_marker():
    p = team_picture("The chess marker's colours: the owner's colour (T) and a dark rim.")
    p.colour("d", "303030")
    p.swatch("team", "T")
    p.swatch("rim", "d")
    m = Model("The chess marker: a flat disc of radius 0.4 in the owner's colour with a\n"
              "dark rim; a scenario lays its side's chess pieces beside it.", "objects\\Chess_Marker_pc.gtex", p)
    d = m.mesh("disc")
    d.lathe(move(0, 0, 0), [(0.4, 0.0), (0.4, 0.06), (0.0, 0.06)], 12, "team", smooth=False)
    d.lathe(move(0, 0, 0), [(0.44, 0.0), (0.44, 0.04), (0.4, 0.04)], 12, "rim", smooth=False, cap_bottom=False,
            cap_top=False)
    return m


MODELS = {"Peasant": peasant, "Swordsman": swordsman, "Barracks": barracks, "Town_Hall": town_hall,
          "Watch_Tower": watch_tower, "Gold_Mine": gold_mine, "Oak": oak,
          "Rock_Cliff": rock_cliff, "Fire_Arrow": fire_arrow, "Mana_Potion": mana_potion, "Order_Marker": order_marker,
          "Wall": wall, "Chess_Marker": chess_marker}
MODELS.update({"Chess_" + name: (lambda n=name: chess_piece(n)) for name in CHESS_PIECES})
# The interface's models, written into data/models/Gui/ ("Gui\\<name>.gobj").
GUI_MODELS = {"fx_spellarea": spell_area}
GUI_MODELS.update({name: (lambda n=name: signal(n)) for name in SIGNAL_COLOURS})
GUI_OUT = os.path.join(os.path.dirname(OUT), "Gui")


def main(names):
    os.makedirs(OUT, exist_ok=True)
    os.makedirs(GUI_OUT, exist_ok=True)
    for name in names or list(MODELS) + list(GUI_MODELS):
        if name in GUI_MODELS:
            GUI_MODELS[name]().write(GUI_OUT, name)
        else:
            MODELS[name]().write(OUT, name)
        print(f"wrote {name}")


if __name__ == "__main__":
    main(sys.argv[1:])
