"""Simple shapes for the sample models, written as model texts.

A model is built from boxes, lathed solids (cylinders, cones, domes,
bottles) and extruded outlines, each placed by a transform and coloured by
a swatch of the model's picture: a picture of 4 x 4 swatches of 8 x 8
texels, each a flat colour (or a small pattern), that every face samples at
the swatch's centre. The picture's name
holds "_pc." so that its swatches of alpha 255 take the owner's colour; the
others keep their own.

Coordinates as the model text has them: x right, y up, z forward (the way
a unit faces), left-handed; every face is written counter-clockwise seen
from outside, whatever order a shape lists its corners in.

Used by the scripts beside it (tools/model/make_*.py); the model and
picture texts they write into data/models/ are the committed sources.
"""

import math

SWATCH = 8          # texels a side of a swatch
GRID = 4            # swatches a side of the picture
PICTURE = SWATCH * GRID


def _fmt(v):
    text = f"{v:.4f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _unit(a):
    n = math.sqrt(_dot(a, a))
    return (a[0] / n, a[1] / n, a[2] / n) if n > 1e-9 else (0.0, 1.0, 0.0)


class Transform:
    """A 3 x 3 matrix and a translation: p' = M p + t."""

    def __init__(self, m=None, t=(0.0, 0.0, 0.0)):
        self.m = m or ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0))
        self.t = t

    def __mul__(self, other):
        """self after other."""
        m = tuple(tuple(sum(self.m[r][k] * other.m[k][c] for k in range(3)) for c in range(3)) for r in range(3))
        return Transform(m, self.point(other.t))

    def point(self, p):
        return tuple(sum(self.m[r][k] * p[k] for k in range(3)) + self.t[r] for r in range(3))

    def normal(self, n):
        # The inverse transpose, through the cofactors (the scale may differ
        # between axes).
        a = self.m
        cof = (
            (a[1][1] * a[2][2] - a[1][2] * a[2][1], a[1][2] * a[2][0] - a[1][0] * a[2][2], a[1][0] * a[2][1] - a[1][1] * a[2][0]),
            (a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][1] * a[2][0] - a[0][0] * a[2][1]),
            (a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2], a[0][0] * a[1][1] - a[0][1] * a[1][0]),
        )
        return _unit(tuple(sum(cof[r][k] * n[k] for k in range(3)) for r in range(3)))


def move(x, y, z):
    return Transform(t=(x, y, z))


def scale(sx, sy, sz):
    return Transform(((sx, 0, 0), (0, sy, 0), (0, 0, sz)))


def turn_y(degrees):
    """Turns +z towards +x (and +x towards -z) for a positive angle."""
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return Transform(((c, 0, s), (0, 1, 0), (-s, 0, c)))


def turn_x(degrees):
    """Tips +y towards +z for a positive angle."""
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return Transform(((1, 0, 0), (0, c, -s), (0, s, c)))


def turn_z(degrees):
    """Tips +y towards -x for a positive angle."""
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return Transform(((c, -s, 0), (s, c, 0), (0, 0, 1)))


def chain(*transforms):
    """The transforms applied first to last."""
    result = Transform()
    for t in transforms:
        result = t * result
    return result


class Picture:
    """The swatch picture: 16 swatches, each a colour (and an alpha) or a
    pattern of rows of keys."""

    def __init__(self, comment):
        self.comment = comment
        self.keys = {}      # key -> (rgb, alpha)
        self.swatches = []  # (name, rows of SWATCH keys)

    def colour(self, key, rgb, alpha="00"):
        """A key's colour; alpha 00 keeps the colour as it is, FF adds the
        owner's colour to it."""
        self.keys[key] = (rgb, alpha)

    def swatch(self, name, key_or_rows):
        if len(self.swatches) >= GRID * GRID:
            raise ValueError("too many swatches")
        rows = [key_or_rows * SWATCH] * SWATCH if isinstance(key_or_rows, str) and len(key_or_rows) == 1 else key_or_rows
        assert len(rows) == SWATCH and all(len(r) == SWATCH for r in rows), name
        self.swatches.append((name, rows))
        return len(self.swatches) - 1

    def index(self, name):
        for i, (n, _) in enumerate(self.swatches):
            if n == name:
                return i
        raise KeyError(name)

    def uv_centre(self, name):
        i = self.index(name)
        return ((i % GRID + 0.5) / GRID, (i // GRID + 0.5) / GRID)

    def text(self):
        out = [f"# {line}" if line else "#" for line in self.comment.split("\n")]
        out.append("# Written by tools/model/make_objects.py: change the script, not this text.")
        out.append(f"picture {PICTURE} {PICTURE}")
        for key, (rgb, alpha) in self.keys.items():
            out.append(f"colour {key} {rgb}")
            if alpha is not None:
                out.append(f"alpha {key} {alpha}")
        grid = [["."] * PICTURE for _ in range(PICTURE)]
        # The texels of no swatch take the first colour of its own.
        filler = next(key for key, (_, alpha) in self.keys.items() if alpha == "00")
        for y in range(PICTURE):
            for x in range(PICTURE):
                grid[y][x] = filler
        for i, (name, rows) in enumerate(self.swatches):
            x0, y0 = (i % GRID) * SWATCH, (i // GRID) * SWATCH
            for y in range(SWATCH):
                for x in range(SWATCH):
                    grid[y0 + y][x0 + x] = rows[y][x]
        names = ", ".join(f"{i} {n}" for i, (n, _) in enumerate(self.swatches))
        out.append(f"# Swatches, left to right and top to bottom: {names}.")
        for row in grid:
            out.append("row " + "".join(row))
        return "\n".join(out) + "\n"


class Mesh:
    def __init__(self, name, picture, material, attach=None, collide=False, base=None):
        self.name = name
        # A transform applied to every shape after its own (a building
        # turned to show its front to the game's camera).
        self.base = base
        self.picture = picture
        self.material = material
        self.attach = attach
        # The triangles are the ones a click on the model is checked against.
        self.collide = collide
        self.positions, self.normals, self.uvs, self.vertices = {}, {}, {}, {}
        self.triangles = []

    def _index(self, table, value):
        if value not in table:
            table[value] = len(table)
        return table[value]

    def _vertex(self, p, n, uv):
        if self.base is not None:
            p, n = self.base.point(p), self.base.normal(n)
        key = (self._index(self.positions, tuple(_fmt(c) for c in p)),
               self._index(self.normals, tuple(_fmt(c) for c in n)),
               self._index(self.uvs, tuple(_fmt(c) for c in uv)))
        return self._index(self.vertices, key)

    def polygon(self, points, swatch, outward=None, normals=None, uvs=None):
        """A flat (or, with normals per corner, smooth) convex polygon. Its
        front is the side of outward (a direction) when given, else the side
        its corners run counter-clockwise from in a right-handed view."""
        face = _unit(_cross(_sub(points[1], points[0]), _sub(points[2], points[0])))
        if len(points) > 3 and _dot(face, face) < 0.5:
            face = _unit(_cross(_sub(points[2], points[0]), _sub(points[3], points[0])))
        if outward is not None and _dot(face, outward) < 0:
            face = (-face[0], -face[1], -face[2])
        corner_normals = normals or [face] * len(points)
        corner_uvs = uvs or [self.picture.uv_centre(swatch)] * len(points)
        ids = [self._vertex(p, n, uv) for p, n, uv in zip(points, corner_normals, corner_uvs)]
        for i in range(1, len(points) - 1):
            a, b, c = 0, i, i + 1
            cross = _cross(_sub(points[b], points[a]), _sub(points[c], points[a]))
            if _dot(cross, cross) < 1e-14:
                continue
            # The model text's front: the mathematical cross product points away from it.
            if _dot(cross, face) > 0:
                b, c = c, b
            self.triangles.append((ids[a], ids[b], ids[c]))

    def box(self, t, size, swatch, sides=None):
        """A box of the size centred on the origin before t; sides maps
        "top", "bottom", "front" (+z), "back", "left", "right" to other
        swatches."""
        sx, sy, sz = size[0] / 2, size[1] / 2, size[2] / 2
        faces = {
            "top": ((0, 1, 0), [(-sx, sy, -sz), (sx, sy, -sz), (sx, sy, sz), (-sx, sy, sz)]),
            "bottom": ((0, -1, 0), [(-sx, -sy, -sz), (sx, -sy, -sz), (sx, -sy, sz), (-sx, -sy, sz)]),
            "front": ((0, 0, 1), [(-sx, -sy, sz), (sx, -sy, sz), (sx, sy, sz), (-sx, sy, sz)]),
            "back": ((0, 0, -1), [(-sx, -sy, -sz), (sx, -sy, -sz), (sx, sy, -sz), (-sx, sy, -sz)]),
            "right": ((1, 0, 0), [(sx, -sy, -sz), (sx, sy, -sz), (sx, sy, sz), (sx, -sy, sz)]),
            "left": ((-1, 0, 0), [(-sx, -sy, -sz), (-sx, sy, -sz), (-sx, sy, sz), (-sx, -sy, sz)]),
        }
        for name, (normal, corners) in faces.items():
            chosen = (sides or {}).get(name, swatch)
            if chosen is None:
                continue
            self.polygon([t.point(c) for c in corners], chosen, outward=t.normal(normal))

    def lathe(self, t, profile, sides, swatch, smooth=True, cap_bottom=True, cap_top=True, swatches=None):
        """A solid of revolution about y: profile is a list of (radius, y)
        from the bottom up; swatches, when given, colours each band."""
        angles = [math.radians(360.0 * i / sides) for i in range(sides + 1)]
        ring = lambda r, y, a: (r * math.sin(a), y, r * math.cos(a))
        for k in range(len(profile) - 1):
            (r0, y0), (r1, y1) = profile[k], profile[k + 1]
            band = swatches[k] if swatches else swatch
            if band is None:
                continue
            # The profile's slope gives the side's normal.
            dr, dy = r1 - r0, y1 - y0
            slope = _unit((dy, -dr, 0.0))
            for i in range(sides):
                a0, a1 = angles[i], angles[i + 1]
                pts = [ring(r0, y0, a0), ring(r0, y0, a1), ring(r1, y1, a1), ring(r1, y1, a0)]
                mid = (a0 + a1) / 2
                if smooth:
                    ns = [(slope[0] * math.sin(a), slope[1], slope[0] * math.cos(a)) for a in (a0, a1, a1, a0)]
                    ns = [t.normal(n) for n in ns]
                else:
                    ns = None
                out = t.normal((slope[0] * math.sin(mid), slope[1], slope[0] * math.cos(mid)))
                world = [t.point(p) for p in pts]
                if r0 < 1e-9:
                    world, ns = world[1:], ns[1:] if ns else None
                elif r1 < 1e-9:
                    world, ns = world[:3], ns[:3] if ns else None
                self.polygon(world, band, outward=out, normals=ns)
        for (r, y), wanted, normal in ((profile[0], cap_bottom, (0, -1, 0)), (profile[-1], cap_top, (0, 1, 0))):
            if wanted and r > 1e-9:
                cap_swatch = wanted if isinstance(wanted, str) else (swatches[0] if swatches and normal[1] < 0 else
                                                                     swatches[-1] if swatches else swatch)
                self.polygon([t.point(ring(r, y, a)) for a in angles[:-1]], cap_swatch, outward=t.normal(normal))

    def extrude(self, t, outline, depth, swatch, side_swatch=None):
        """A prism: the outline (x, y pairs, convex, any order around) from
        z = -depth/2 to depth/2."""
        d = depth / 2
        self.polygon([t.point((x, y, d)) for x, y in outline], swatch, outward=t.normal((0, 0, 1)))
        self.polygon([t.point((x, y, -d)) for x, y in outline], swatch, outward=t.normal((0, 0, -1)))
        cx = sum(p[0] for p in outline) / len(outline)
        cy = sum(p[1] for p in outline) / len(outline)
        for i in range(len(outline)):
            (x0, y0), (x1, y1) = outline[i], outline[(i + 1) % len(outline)]
            mx, my = (x0 + x1) / 2 - cx, (y0 + y1) / 2 - cy
            edge = (y1 - y0, -(x1 - x0), 0.0)
            if edge[0] * mx + edge[1] * my < 0:
                edge = (-edge[0], -edge[1], 0.0)
            pts = [(x0, y0, -d), (x1, y1, -d), (x1, y1, d), (x0, y0, d)]
            self.polygon([t.point(p) for p in pts], side_swatch or swatch, outward=t.normal(edge))

    def text(self):
        out = [f"mesh {self.name}"]
        if self.attach:
            out.append(f"attach {self.attach}")
        if self.collide:
            out.append("collide")
        for table, word in ((self.positions, "position"), (self.normals, "normal"), (self.uvs, "uv")):
            for value in table:
                out.append(f"{word} {' '.join(value)}")
        for key in self.vertices:
            out.append(f"vertex {key[0]} {key[1]} {key[2]}")
        out.append(f"draw {self.material}")
        for a, b, c in self.triangles:
            out.append(f"triangle {a} {b} {c}")
        return "\n".join(out) + "\n"


class Model:
    def __init__(self, comment, texture, picture, rest=True):
        self.comment = comment
        self.texture = texture
        self.picture = picture
        # Whether a one-frame "stand" comes first (a model whose animation 0
        # is one of its own, such as a minimap signal's, has none).
        self.rest = rest
        self.meshes = []
        self.nodes = []      # (name, rest position)
        self.cameras = []    # (name, eye, target, fov)
        # Animations after "stand": (name, frames, keys), each key
        # (node, frame, position, (ax, ay, az)); a node without keys rests.
        self.animations = []
        self.light = None

    def mesh(self, name, attach=None, collide=False, base=None):
        m = Mesh(name, self.picture, "skin", attach, collide, base)
        self.meshes.append(m)
        return m

    def text(self):
        out = [f"# {line}" if line else "#" for line in self.comment.split("\n")]
        out.append("# Written by tools/model/make_objects.py: change the script, not this text.")
        out.append("model 1")
        if self.light:
            out.append("light " + " ".join(_fmt(v) for v in self.light))
        out.append("material skin")
        out.append(f"texture {self.texture}")
        out.append("object-shading")
        for name, _ in self.nodes:
            out.append(f"node {name}")
        text = "\n".join(out) + "\n"
        for m in self.meshes:
            text += m.text()
        for name, *_ in self.cameras:
            text += f"camera {name}\n"
        if (self.nodes or self.cameras) and self.rest:
            text += "animation stand 1\n"
            for name, (x, y, z) in self.nodes:
                text += f"key {name} 0 {_fmt(x)} {_fmt(y)} {_fmt(z)} 0 0 0\n"
            text += self._views()
        for animation, frames, keys in self.animations:
            text += f"animation {animation} {frames}\n"
            keyed = {node for node, *_ in keys}
            for name, (x, y, z) in self.nodes:
                if name not in keyed:
                    text += f"key {name} 0 {_fmt(x)} {_fmt(y)} {_fmt(z)} 0 0 0\n"
            for node, frame, at, angles in keys:
                text += f"key {node} {frame} {' '.join(_fmt(v) for v in at)} {' '.join(_fmt(v) for v in angles)}\n"
            text += self._views()
        return text

    def _views(self):
        """Every camera's one view, at frame 0."""
        return "".join(f"view {name} 0 {' '.join(_fmt(v) for v in eye)} {' '.join(_fmt(v) for v in target)} "
                       f"{_fmt(fov)} 0.1 100\n" for name, eye, target, fov in self.cameras)

    def write(self, folder, name):
        with open(f"{folder}/{name}.model.txt", "w", newline="\n") as f:
            f.write(self.text())
        with open(f"{folder}/{name}_pc.picture.txt", "w", newline="\n") as f:
            f.write(self.picture.text())


def toward(p0, p1):
    """A transform that stands local y on the way from p0 to p1 (local x
    and z square to it), with its origin at p0; and the way's length."""
    d = _sub(p1, p0)
    length = math.sqrt(_dot(d, d))
    y = _unit(d)
    helper = (0.0, 0.0, 1.0) if abs(y[2]) < 0.9 else (1.0, 0.0, 0.0)
    x = _unit(_cross(y, helper))
    z = _cross(x, y)
    m = ((x[0], y[0], z[0]), (x[1], y[1], z[1]), (x[2], y[2], z[2]))
    return Transform(m, p0), length


def limb(mesh, p0, p1, width, depth, swatch, sides=None):
    """A box from p0 to p1 of the width and depth."""
    t, length = toward(p0, p1)
    mesh.box(t * move(0, length / 2, 0), (width, length, depth), swatch, sides)


def sphere_profile(radius, centre_y, rings, squash=1.0):
    """A lathe profile of a sphere (or, squashed, an ellipsoid) from its
    bottom to its top."""
    return [(radius * math.sin(math.pi * i / rings), centre_y - squash * radius * math.cos(math.pi * i / rings))
            for i in range(rings + 1)]
