#!/usr/bin/env python3
"""Writes the HUD's minimap pictures as picture texts into data/gui/Hud/
(the build makes "Gui\\Hud\\<name>.tga" of each):

- MinimapFrame: the minimap window's background, drawn texel for texel from
  the window's corner: a bevelled frame round the square in which the map
  is drawn (window pixels 48, 9 to 231, 192), clear elsewhere;
- MinimapButton: the face of the five buttons above it;
- MinimapUnits, MinimapTerrain, MinimapAllies, MinimapSignal and
  MinimapFormation: the buttons' pictures, one for each mode a button
  switches (units and buildings on the map, the map's terrain, the allies'
  colours, a signal on the map, the formation of moving groups);

and the frame of the HUD's tool-tip window into data/gui/Frame/
("Gui\\Frame\\win_main_000.gtex" to "win_main_007.gtex": four gold corners
and four darker gold edges round the menus' dark background tile,
win_main_008).

    python3 tools/model/make_hud.py
"""

import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "gui", "Hud")

# The square the map is drawn in, in window pixels (left, top, right, bottom).
AREA = (48, 9, 231, 192)
FRAME = 4


def picture_text(comment, width, height, keys, rows=None, fill=None, rects=()):
    lines = [f"# {line}" if line else "#" for line in comment.split("\n")]
    lines.append("# Written by tools/model/make_hud.py: change the script, not this text.")
    lines.append(f"picture {width} {height}")
    for key, (rgb, alpha) in keys.items():
        lines.append(f"colour {key} {rgb}")
        if alpha != "FF":
            lines.append(f"alpha {key} {alpha}")
    if fill is not None:
        lines.append(f"fill {fill}")
    for row in rows or []:
        assert len(row) == width, row
        lines.append("row " + row)
    for key, x, y, w, h in rects:
        lines.append(f"rect {key} {x} {y} {w} {h}")
    return "\n".join(lines) + "\n"


def write(name, text):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, f"{name}.picture.txt"), "w", newline="\n") as f:
        f.write(text)


def frame():
    left, top, right, bottom = AREA
    x0, y0 = left - FRAME, top - FRAME
    w, h = right - left + 2 * FRAME, bottom - top + 2 * FRAME
    rects = [
        # The gold edge, light above and left, dark below and right.
        ("g", x0, y0, w, h),
        ("d", x0 + 1, y0 + h - 2, w - 1, 2),
        ("d", x0 + w - 2, y0 + 1, 2, h - 1),
        ("l", x0, y0, w - 1, 1),
        ("l", x0, y0, 1, h - 1),
        # The dark inside under the map (the map covers it; its edge shows
        # when the map is not square).
        ("k", left - 1, top - 1, right - left + 2, bottom - top + 2),
    ]
    write("MinimapFrame", picture_text(
        "The minimap window's background, drawn texel for texel from the window's\n"
        f"corner: a gold frame of {FRAME} pixels round the square the map is drawn in\n"
        f"(window pixels {left}, {top} to {right}, {bottom}), dark inside, clear elsewhere, so\n"
        "that the map stands in the middle of its frame.",
        256, 256, {".": ("000000", "00"), "g": ("C8A050", "FF"), "l": ("F0D890", "FF"), "d": ("7A5A24", "FF"),
                   "k": ("080A10", "FF")}, fill=".", rects=rects))


def button():
    rows = ["l" * 32] + ["l" + "b" * 30 + "d" for _ in range(14)] + ["d" * 32]
    write("MinimapButton", picture_text(
        "The face of the minimap's mode buttons, stretched over each: dark blue with\n"
        "a light edge above and left and a dark one below and right.",
        32, 16, {"b": ("2E3A56", "FF"), "l": ("8090B0", "FF"), "d": ("101420", "FF")}, rows=rows))


# 16 x 16 pictures: "." clear, the other keys as given.
ICONS = {
    "MinimapUnits": ("The units-and-buildings mode: a house and three units in the owner's blue\n"
                     "and an enemy's red, as the minimap draws them.",
                     {"w": "F0E6C8", "b": "4080FF", "r": "FF4040", "k": "202020"},
                     ["................",
                      ".......kk.......",
                      "......kwwk......",
                      ".....kwwwwk.....",
                      "....kwwwwwwk....",
                      "...kwwwwwwwwk...",
                      "....kwwkkwwk....",
                      "....kwwkkwwk....",
                      "....kkkkkkkk....",
                      "................",
                      ".bb.....rr......",
                      ".bb.....rr......",
                      "................",
                      ".....bb......rr.",
                      ".....bb......rr.",
                      "................"]),
    "MinimapTerrain": ("The terrain mode: green hills, a darker wood and a blue river.",
                       {"g": "60A040", "G": "3C7028", "d": "285018", "u": "4080E0", "s": "C8B878"},
                       ["................",
                        "................",
                        ".....GG.........",
                        "....GggG....dd..",
                        "...GggggG..dddd.",
                        "..GggggggGdddddd",
                        ".GgggggggggGdddd",
                        "Gggggguuugggggg.",
                        "gggguuusuuuggggg",
                        "ggguusggggsuuggg",
                        "gguuggggggggguug",
                        "guggggggggggggug",
                        "gggggggggggggggg",
                        "................",
                        "................",
                        "................"]),
    "MinimapAllies": ("The allies' colours mode: three squares in three players' colours.",
                      {"b": "4080FF", "r": "FF4040", "g": "40D060", "k": "101010"},
                      ["................",
                       "................",
                       "..kkkkkk........",
                       "..kbbbbk........",
                       "..kbbbbkkkkkk...",
                       "..kbbbbkrrrrk...",
                       "..kkkkkkrrrrk...",
                       ".......krrrrk...",
                       ".....kkkkkkkk...",
                       ".....kggggk.....",
                       ".....kggggk.....",
                       ".....kggggk.....",
                       ".....kkkkkk.....",
                       "................",
                       "................",
                       "................"]),
    "MinimapSignal": ("The signal mode: a yellow mark with a ring, as a signal flashes on the\n"
                      "minimap.",
                      {"y": "FFD040", "o": "C08020"},
                      ["................",
                       ".....oooooo.....",
                       "...oo......oo...",
                       "..o....yy....o..",
                       "..o....yy....o..",
                       ".o.....yy.....o.",
                       ".o.....yy.....o.",
                       ".o.....yy.....o.",
                       ".o.....yy.....o.",
                       ".o............o.",
                       "..o....yy....o..",
                       "..o....yy....o..",
                       "...oo......oo...",
                       ".....oooooo.....",
                       "................",
                       "................"]),
    "MinimapFormation": ("The formation mode: nine units in rank and file behind a leader.",
                         {"w": "F0E6C8", "b": "4080FF"},
                         ["................",
                          ".......ww.......",
                          ".......ww.......",
                          "................",
                          "...bb..bb..bb...",
                          "...bb..bb..bb...",
                          "................",
                          "...bb..bb..bb...",
                          "...bb..bb..bb...",
                          "................",
                          "...bb..bb..bb...",
                          "...bb..bb..bb...",
                          "................",
                          "................",
                          "................",
                          "................"]),
}


def icons():
    for name, (comment, colours, rows) in ICONS.items():
        keys = {".": ("000000", "00")}
        keys.update({key: (rgb, "FF") for key, rgb in colours.items()})
        write(name, picture_text("A minimap button's picture (16 x 16, clear round it). " + comment, 16, 16, keys,
                                 rows=rows))


def tooltip_frame():
    folder = os.path.join(os.path.dirname(OUT), "Frame")
    os.makedirs(folder, exist_ok=True)
    names = ["corner, top left", "corner, top right", "corner, bottom right", "corner, bottom left", "edge, top",
             "edge, right", "edge, bottom", "edge, left"]
    for piece, name in enumerate(names):
        colour = "C8A050" if piece < 4 else "8A7038"
        text = picture_text(f"The tool-tip window's frame, piece {piece} ({name}): a flat "
                            f"{'gold' if piece < 4 else 'dark gold'} square; the inside is win_main_008.",
                            4, 4, {"c": (colour, "FF")}, fill="c")
        with open(os.path.join(folder, f"win_main_{piece:03d}.gtex.picture.txt"), "w", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    frame()
    button()
    icons()
    tooltip_frame()
    print("wrote the minimap's pictures")
