#!/usr/bin/env python3
"""Bakes a stage scene's ground light map: for every texel of the light-mapped plane, the
shadow of the scene's primitives under the key light (soft edges from a cone of jittered rays) and
a little ambient occlusion at their feet. A texel in full light is white; one in full
shadow keeps only what the ambient gives, (ambient) / (ambient + key * n.l) per channel, so
the shader's lit colour times the map matches an ambient-only surface there.

Casters: every active, enabled MeshRenderer whose mesh is a Box, Sphere or Cylinder primitive,
wherever it sits in the tree (position, Euler z-x-y degrees, scale down the
parent chain). Receivers: the SceneConfig lightMap's mRendererList entries (each a Plane),
written to the mLightMapColorList path of its index; without a lightMap section the object
"Environment/Ground" is baked to Scene/Lightmaps/<stage>_0.png and the section to add is
printed. A light-mapped texel reads the map at uv * xy + zw of its mLightMapOffsetScale.

The tool also warns about any caster that crosses a line of fire of a stage using the scene
(camera or player to every enemy, move end and explosive position of the settings tables),
so dressing the scene cannot change play unnoticed.

Run after moving anything that casts: python3 tools/bake_lightmaps.py content/Scene/stage_*.prefab
Deterministic: the same prefab gives the same bytes.
"""
import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_files import rgb_png, write_if_changed  # noqa: E402

TOOLS = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.normpath(os.path.join(TOOLS, "..", "content"))

# The renderer's defaults (engine/servers/render_device.h KeyLight, engine/render/render_settings.h
# ambientLight; SceneConfig does not change either).
KEY_DIRECTION = (-0.45, -0.8, 0.4)  # where the light travels
KEY_COLOR = (1.0, 0.93, 0.8)
KEY_INTENSITY = 0.85
AMBIENT = (0.2, 0.2, 0.2)

PLANE_HALF = 5.0  # the Plane primitive spans local x and z -5..5, uv (x + 5) / 10, (z + 5) / 10


class BakeError(Exception):
    """Bad input: the message names the file and the place in it."""


# ---------------------------------------------------------------------------------------------
# Affine transforms as 3x4 row-major lists: [[r00, r01, r02, tx], ...].

def euler_matrix(deg):
    """Rotation of Euler degrees applied z, then x, then y (R = Ry * Rx * Rz)."""
    x, y, z = (math.radians(a) for a in deg)
    cx, sx, cy, sy, cz, sz = math.cos(x), math.sin(x), math.cos(y), math.sin(y), math.cos(z), math.sin(z)
    rx = [[1, 0, 0], [0, cx, -sx], [0, sx, cx]]
    ry = [[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]]
    rz = [[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]]
    return mat3_mul(ry, mat3_mul(rx, rz))


def mat3_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def trs(pos, rot, scale):
    r = euler_matrix(rot)
    return [[r[i][0] * scale[0], r[i][1] * scale[1], r[i][2] * scale[2], pos[i]] for i in range(3)]


def compose(a, b):
    """a * b: b first, then a."""
    out = []
    for i in range(3):
        row = [sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)]
        row.append(sum(a[i][k] * b[k][3] for k in range(3)) + a[i][3])
        out.append(row)
    return out


def apply(m, p):
    return tuple(m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3] for i in range(3))


def apply_dir(m, d):
    return tuple(m[i][0] * d[0] + m[i][1] * d[1] + m[i][2] * d[2] for i in range(3))


def inverse(m):
    a = [row[:3] for row in m]
    det = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    if abs(det) < 1e-12:
        return None
    inv = [[0.0] * 3 for _ in range(3)]
    for i in range(3):
        for j in range(3):
            r = [k for k in range(3) if k != j]
            c = [k for k in range(3) if k != i]
            minor = a[r[0]][c[0]] * a[r[1]][c[1]] - a[r[0]][c[1]] * a[r[1]][c[0]]
            inv[i][j] = (-1) ** (i + j) * minor / det
    t = [-sum(inv[i][k] * m[k][3] for k in range(3)) for i in range(3)]
    return [inv[i] + [t[i]] for i in range(3)]


def normalize(v):
    n = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return (v[0] / n, v[1] / n, v[2] / n)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


# ---------------------------------------------------------------------------------------------
# The prefab: objects with their world matrices.

class SceneObject:
    def __init__(self, path, data, world):
        self.path = path  # from the root, names joined by '/', the root's own name first
        self.data = data
        self.world = world

    def renderer(self):
        for c in self.data.get("components", []):
            if c.get("type") == "MeshRenderer" and c.get("enabled", True):
                return c.get("properties", {})
        return None


def _vec3(label, value, default):
    if value is None:
        return default
    if not (isinstance(value, list) and len(value) == 3 and all(isinstance(v, (int, float)) and not isinstance(v, bool)
                                                               for v in value)):
        raise BakeError(f"{label}: expected 3 numbers, got {json.dumps(value)}")
    return tuple(float(v) for v in value)


def load_prefab(path):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise BakeError(f"{path}: cannot read: {e.strerror}") from None
    try:
        data = json.loads(text)
    except json.JSONDecodeError as e:
        raise BakeError(f"{path}: malformed JSON at line {e.lineno}, column {e.colno}: {e.msg}") from None
    if not isinstance(data, dict) or not isinstance(data.get("root"), dict):
        raise BakeError(f"{path}: expected an object with a 'root' object")
    return data


def walk(prefab_path, root):
    """Every active object, parents first, with its world matrix (the root's pose included)."""
    out = []
    stack = [(root, "", [[1.0, 0, 0, 0], [0, 1.0, 0, 0], [0, 0, 1.0, 0]], 0)]
    while stack:
        obj, parent_path, parent_world, depth = stack.pop()
        if not isinstance(obj, dict):
            raise BakeError(f"{prefab_path}: {parent_path or '/'}: a child is not an object")
        name = obj.get("name")
        if not isinstance(name, str) or not name:
            raise BakeError(f"{prefab_path}: {parent_path or '/'}: an object without a name")
        path = parent_path + "/" + name
        if depth > 64:
            raise BakeError(f"{prefab_path}: {path}: the tree is deeper than 64 levels")
        if obj.get("active", True) is False:
            continue
        t = obj.get("transform", {})
        if not isinstance(t, dict):
            raise BakeError(f"{prefab_path}: {path}: 'transform' is not an object")
        label = f"{prefab_path}: {path}: transform"
        local = trs(_vec3(label + ".position", t.get("position"), (0.0, 0.0, 0.0)),
                    _vec3(label + ".rotation", t.get("rotation"), (0.0, 0.0, 0.0)),
                    _vec3(label + ".scale", t.get("scale"), (1.0, 1.0, 1.0)))
        world = compose(parent_world, local)
        out.append(SceneObject(path, obj, world))
        children = obj.get("children", [])
        if not isinstance(children, list):
            raise BakeError(f"{prefab_path}: {path}: 'children' is not an array")
        for child in reversed(children):
            stack.append((child, path, world, depth + 1))
    return out


class Shape:
    """A caster in its local frame under `world`: "box" the cube [-0.5, 0.5]^3, "sphere" the
    ball of radius 0.5, "cylinder" radius 0.5 about y from -1 to 1 (the primitives' shapes)."""

    def __init__(self, path, kind, world):
        self.path = path
        self.kind = kind
        self.world = world
        self.inv = inverse(world)
        hy = 1.0 if kind == "cylinder" else 0.5
        self.half = (0.5, hy, 0.5)
        self.corners = [apply(world, (x, y, z)) for x in (-0.5, 0.5) for y in (-hy, hy) for z in (-0.5, 0.5)]

    def hit(self, origin, direction, t_max=1e9):
        """True when the ray meets the shape at a distance in (eps, t_max)."""
        o = apply(self.inv, origin)
        d = apply_dir(self.inv, direction)
        span = _slab(o, d, self.half, 1e-4, t_max)
        if span is None:
            return False
        if self.kind == "box":
            return True
        if self.kind == "sphere":
            return _quadric(o, d, (1.0, 1.0, 1.0), span)
        return _quadric(o, d, (1.0, 0.0, 1.0), span)  # cylinder: x^2 + z^2 <= r^2 inside the slab span

    def distance(self, p):
        """Distance from p to the shape's bounding box (0 inside); exact for boxes without shear
        in the parent chain."""
        q = apply(self.inv, p)
        c = tuple(max(-h, min(h, v)) for v, h in zip(q, self.half))
        w = apply(self.world, c)
        return math.sqrt((w[0] - p[0]) ** 2 + (w[1] - p[1]) ** 2 + (w[2] - p[2]) ** 2)


def _slab(o, d, half, t0, t1):
    """The ray's parameter span inside the box of these half sizes, or None."""
    for a in range(3):
        if abs(d[a]) < 1e-12:
            if o[a] < -half[a] or o[a] > half[a]:
                return None
            continue
        inv = 1.0 / d[a]
        near, far = (-half[a] - o[a]) * inv, (half[a] - o[a]) * inv
        if near > far:
            near, far = far, near
        t0, t1 = max(t0, near), min(t1, far)
        if t0 > t1:
            return None
    return t0, t1


def _quadric(o, d, w, span):
    """True when the ray is inside sum(w_i * x_i^2) <= 0.25 somewhere in span."""
    a = sum(w[i] * d[i] * d[i] for i in range(3))
    b = 2.0 * sum(w[i] * o[i] * d[i] for i in range(3))
    c = sum(w[i] * o[i] * o[i] for i in range(3)) - 0.25
    if a < 1e-12:  # parallel to the axis: inside everywhere or nowhere
        return c <= 0.0
    disc = b * b - 4.0 * a * c
    if disc < 0.0:
        return False
    r = math.sqrt(disc)
    t_in, t_out = (-b - r) / (2.0 * a), (-b + r) / (2.0 * a)
    return max(t_in, span[0]) <= min(t_out, span[1])


SHAPES = {"Box": "box", "Sphere": "sphere", "Cylinder": "cylinder"}


def casters(objects):
    out = []
    for o in objects:
        r = o.renderer()
        if r is None or r.get("mesh") not in SHAPES:
            continue
        if inverse(o.world) is None:
            continue  # flattened to nothing: casts nothing
        out.append(Shape(o.path, SHAPES[r.get("mesh")], o.world))
    return out


# ---------------------------------------------------------------------------------------------
# The bake.

def cone_samples(count, radius_deg):
    """Offsets of the light direction in a disc (golden-angle spiral), as (a, b) radians."""
    r = math.radians(radius_deg)
    out = []
    for i in range(count):
        rho = r * math.sqrt((i + 0.5) / count)
        phi = i * 2.399963229728653
        out.append((rho * math.cos(phi), rho * math.sin(phi)))
    return out


def light_rays(to_light, count, radius_deg):
    """Unit directions toward the light, spread over a cone around to_light."""
    up = (0.0, 1.0, 0.0) if abs(to_light[1]) < 0.99 else (1.0, 0.0, 0.0)
    t1 = normalize(cross(to_light, up))
    t2 = cross(t1, to_light)
    return [normalize(tuple(to_light[k] + a * t1[k] + b * t2[k] for k in range(3)))
            for a, b in cone_samples(count, radius_deg)]


class Receiver:
    def __init__(self, path, world, scale_offset, size):
        self.path = path
        self.world = world
        self.size = size
        sx, sy, ox, oy = scale_offset
        self.st = (sx, sy, ox, oy)
        self.normal = normalize(cross(apply_dir(world, (0, 0, 1)), apply_dir(world, (1, 0, 0))))
        self.inv = inverse(world)

    def texel_point(self, i, j):
        """World point of texel column i, row j (rows from the image's top, where v = 1)."""
        lu, lv = (i + 0.5) / self.size, 1.0 - (j + 0.5) / self.size
        sx, sy, ox, oy = self.st
        u, v = (lu - ox) / sx, (lv - oy) / sy
        return apply(self.world, (u * 2 * PLANE_HALF - PLANE_HALF, 0.0, v * 2 * PLANE_HALF - PLANE_HALF))

    def texel_of(self, p):
        """Fractional (i, j) of a world point (projected onto the plane)."""
        q = apply(self.inv, p)
        u, v = (q[0] + PLANE_HALF) / (2 * PLANE_HALF), (q[2] + PLANE_HALF) / (2 * PLANE_HALF)
        sx, sy, ox, oy = self.st
        lu, lv = u * sx + ox, v * sy + oy
        return lu * self.size - 0.5, (1.0 - lv) * self.size - 0.5


def bake(receiver, boxes, opts):
    n = receiver.size
    to_light = normalize(tuple(-c for c in opts.light_dir))
    rays = light_rays(to_light, opts.samples, opts.softness)
    ndotl = max(0.0, dot(receiver.normal, to_light))
    origin0 = receiver.texel_point(0, 0)
    blocked = [0] * (n * n)  # bit k: sample ray k is blocked
    ao = [1.0] * (n * n)
    texel_m = math.dist(receiver.texel_point(0, 0), receiver.texel_point(1, 0))
    for box in boxes:
        # Where its shadow and occlusion can fall: the corners projected onto the receiver along
        # the light, with the footprint, widened by the cone and the occlusion radius.
        plane_d = dot(receiver.normal, origin0)
        pts = []
        for c in box.corners:
            h = dot(receiver.normal, c) - plane_d
            pts.append(c)
            if ndotl > 1e-6 and h > 0:
                pts.append(tuple(c[k] - to_light[k] * h / ndotl for k in range(3)))
        if all(dot(receiver.normal, c) - plane_d <= 0 for c in box.corners):
            continue  # wholly under the receiver
        height = max(dot(receiver.normal, c) - plane_d for c in box.corners)
        margin = (height * math.tan(math.radians(opts.softness)) / max(ndotl, 0.2) + opts.ao_radius) / texel_m + 2
        ij = [receiver.texel_of(p) for p in pts]
        i0 = max(0, int(min(p[0] for p in ij) - margin))
        i1 = min(n - 1, int(max(p[0] for p in ij) + margin) + 1)
        j0 = max(0, int(min(p[1] for p in ij) - margin))
        j1 = min(n - 1, int(max(p[1] for p in ij) + margin) + 1)
        near_ground = min(dot(receiver.normal, c) - plane_d for c in box.corners) < opts.ao_radius
        for j in range(j0, j1 + 1):
            for i in range(i0, i1 + 1):
                p = receiver.texel_point(i, j)
                k = j * n + i
                if ndotl > 1e-6:
                    bits = blocked[k]
                    for s, ray in enumerate(rays):
                        if not bits >> s & 1 and box.hit(p, ray):
                            bits |= 1 << s
                    blocked[k] = bits
                if near_ground and opts.ao_strength > 0:
                    d = box.distance(p)
                    if d < opts.ao_radius:
                        ao[k] *= 1.0 - opts.ao_strength * (1.0 - d / opts.ao_radius) ** 2
    shadow = [bin(b).count("1") / len(rays) for b in blocked]
    shadow = blur(shadow, n, opts.blur)
    ao = blur(ao, n, opts.blur)
    key = tuple(opts.light_color[c] * opts.intensity for c in range(3))
    rows = []
    stats = {"shadowed": 0, "min": 1.0, "sum": 0.0}
    for j in range(n):
        row = bytearray()
        for i in range(n):
            k = j * n + i
            s = shadow[k]
            if s > 0.5:
                stats["shadowed"] += 1
            for c in range(3):
                lit = opts.ambient[c] + key[c] * ndotl
                value = (opts.ambient[c] + key[c] * ndotl * (1.0 - s)) / lit if lit > 0 else 1.0
                value *= ao[k]
                stats["min"] = min(stats["min"], value)
                if c == 1:
                    stats["sum"] += value
                row.append(max(0, min(255, int(round(value * 255.0)))))
        rows.append(row)
    stats["mean"] = stats["sum"] / (n * n)
    return rgb_png(n, n, rows), stats


def blur(values, n, radius):
    """A separable box blur of the given radius in texels (clamped at the edges)."""
    if radius <= 0:
        return values
    for axis in (0, 1):
        out = [0.0] * (n * n)
        for j in range(n):
            for i in range(n):
                acc = 0.0
                for d in range(-radius, radius + 1):
                    ii, jj = (min(n - 1, max(0, i + d)), j) if axis == 0 else (i, min(n - 1, max(0, j + d)))
                    acc += values[jj * n + ii]
                out[j * n + i] = acc / (2 * radius + 1)
        values = out
    return values


# ---------------------------------------------------------------------------------------------
# Lines of fire.

def read_table(path):
    """The rows of a settings table as dicts by column name (header rows and comments skipped)."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except OSError as e:
        raise BakeError(f"{path}: cannot read: {e.strerror}") from None
    if not lines or not lines[0]:
        raise BakeError(f"{path}: no header row")
    names = lines[0].split("\t")
    rows = []
    for number, line in enumerate(lines[1:], start=2):
        cells = line.split("\t")
        if not line or line.startswith("#") or not cells[0].isdigit():
            continue
        rows.append((number, dict(zip(names, cells))))
    return rows


def parse_xz(text, where):
    try:
        x, z = text.split("#")
        return float(x), float(z)
    except ValueError:
        raise BakeError(f"{where}: expected a position x#z, got '{text}'") from None


def parse_floats(text, count, where):
    try:
        values = [float(v) for v in text.split(",")]
    except ValueError:
        values = []
    if len(values) != count:
        raise BakeError(f"{where}: expected {count} numbers, got '{text}'")
    return values


def fire_lines(config_dir, scene_name):
    """Segments (from, to, label) from the cameras and the player to every position a stage of
    this scene can put an enemy or an explosive at."""
    stage_path = os.path.join(config_dir, "stage.k")
    enemies = {row["id"]: (number, row) for number, row in read_table(os.path.join(config_dir, "enemy.k"))}
    explosives = {row["id"]: (number, row) for number, row in read_table(os.path.join(config_dir, "explosive.k"))}
    lines = []
    for number, row in read_table(stage_path):
        if row.get("scene_prefab") != scene_name:
            continue
        where = f"{stage_path}:{number}"
        targets = []
        for p in filter(None, row.get("enemy_posArr", "").split(",")):
            targets.append(parse_xz(p, where + " enemy_posArr"))
        for eid in filter(None, row.get("enemy_ids", "").split(",")):
            if eid in enemies:
                enumber, erow = enemies[eid]
                for p in filter(None, erow.get("move_endPosArr", "").split(",")):
                    targets.append(parse_xz(p, f"{config_dir}/enemy.k:{enumber} move_endPosArr"))
        for xid in filter(None, row.get("explosive_ids", "").split(",")):
            if xid in explosives:
                xnumber, xrow = explosives[xid]
                for p in filter(None, xrow.get("explosive_posArr", "").split(",")):
                    targets.append(parse_xz(p, f"{config_dir}/explosive.k:{xnumber} explosive_posArr"))
        px, pz = parse_xz(row.get("player_pos", ""), where + " player_pos")
        eyes = [(px, 1.4, pz)]
        for col in ("camera_far_pos", "camera_near_pos"):
            eyes.append(tuple(parse_floats(row.get(col, ""), 3, f"{where} {col}")))
        for tx, tz in targets:
            for eye in eyes:
                for ty in (0.5, 1.2, 1.7):  # legs, chest, head
                    lines.append((eye, (tx, ty, tz), f"stage {row['id']}: ({tx:g}, {tz:g})"))
    return lines


def blocked_lines(boxes, lines, skip_layers, objects_by_path):
    out = []
    for box in boxes:
        layer = objects_by_path[box.path].data.get("layer", "Default")
        if layer in skip_layers:
            continue
        for a, b, label in lines:
            d = tuple(b[k] - a[k] for k in range(3))
            length = math.sqrt(dot(d, d))
            # The last half metre is the target itself (a barrel on a crate is fine).
            if box.hit(a, tuple(c / length for c in d), max(0.0, length - 0.5)):
                out.append((box.path, label))
                break
    return out


# ---------------------------------------------------------------------------------------------

def receivers_of(prefab_path, data, objects, size):
    """[(Receiver, output resource path)] from the SceneConfig lightMap, or the default ground."""
    by_path = {o.path: o for o in objects}
    root_name = data["root"].get("name", "")
    config = None
    for c in data["root"].get("components", []):
        if c.get("type") == "SceneConfig":
            config = c.get("properties", {})
    lm = (config or {}).get("lightMap")
    stage = root_name[len("stage_"):] if root_name.startswith("stage_") else root_name
    if not lm:
        entries = [{"path": "Environment/Ground", "mLightMapIndex": 0, "mLightMapOffsetScale": [1, 1, 0, 0]}]
        colour_list = [f"Scene/Lightmaps/{stage}_0.png"]
        print(f"{prefab_path}: no SceneConfig lightMap; baking Environment/Ground. Add to the SceneConfig properties:")
        print(json.dumps({"lightMap": {"mLightDataCount": 1, "mLightMapMode": "NonDirectional",
                                       "mLightMapColorList": colour_list, "mRendererList": entries}}))
    else:
        entries = lm.get("mRendererList", [])
        colour_list = lm.get("mLightMapColorList", [])
        if not isinstance(entries, list) or not isinstance(colour_list, list):
            raise BakeError(f"{prefab_path}: SceneConfig lightMap: mRendererList and mLightMapColorList must be arrays")
    out = []
    for n, e in enumerate(entries):
        where = f"{prefab_path}: SceneConfig lightMap.mRendererList[{n}]"
        if not isinstance(e, dict):
            raise BakeError(f"{where}: expected an object")
        index = e.get("mLightMapIndex", -1)
        if not isinstance(index, int) or isinstance(index, bool) or not 0 <= index < len(colour_list):
            raise BakeError(f"{where}: mLightMapIndex {json.dumps(index)} names no entry of mLightMapColorList")
        res = colour_list[index]
        if not isinstance(res, str) or not res.endswith(".png") or res.startswith("/") or ".." in res.split("/"):
            raise BakeError(f"{where}: light map path {json.dumps(res)} must be a .png resource path under content/")
        so = e.get("mLightMapOffsetScale", [1, 1, 0, 0])
        if (not isinstance(so, list) or len(so) != 4 or not all(isinstance(v, (int, float)) for v in so)
                or abs(so[0]) < 1e-9 or abs(so[1]) < 1e-9):
            raise BakeError(f"{where}: mLightMapOffsetScale must be 4 numbers with non-zero scales, got {json.dumps(so)}")
        obj = by_path.get("/" + root_name + ("/" + e.get("path", "") if e.get("path") else ""))
        if obj is None:
            raise BakeError(f"{where}: no active object at path {json.dumps(e.get('path'))}")
        r = obj.renderer()
        if r is None or r.get("mesh") != "Plane":
            raise BakeError(f"{where}: {obj.path} is not a Plane mesh renderer; only planes are baked")
        if inverse(obj.world) is None:
            raise BakeError(f"{where}: {obj.path} is scaled to nothing")
        out.append((Receiver(obj.path, obj.world, [float(v) for v in so], size), res))
    return out


def main(argv=None):
    parser = argparse.ArgumentParser(description="Bake stage ground light maps (see the file's header).")
    parser.add_argument("prefabs", nargs="+", help="stage prefabs, e.g. content/Scene/stage_courtyard.prefab")
    parser.add_argument("--content-dir", default=CONTENT, help="where light map paths are written (default content/)")
    parser.add_argument("--config-dir", help="settings tables for the line-of-fire check (default <content>/Config)")
    parser.add_argument("--size", type=int, default=256, help="light map side in texels (default 256)")
    parser.add_argument("--samples", type=int, default=16, help="shadow rays per texel, at most 60 (default 16)")
    parser.add_argument("--softness", type=float, default=3.0, help="cone radius of the shadow rays, degrees (default 3)")
    parser.add_argument("--blur", type=int, default=1, help="box blur radius in texels (default 1)")
    parser.add_argument("--ao-strength", type=float, default=0.4, help="darkening right at a caster's foot (default 0.4)")
    parser.add_argument("--ao-radius", type=float, default=0.6, help="reach of the occlusion, metres (default 0.6)")
    parser.add_argument("--ambient", type=float, nargs=3, default=AMBIENT, metavar=("R", "G", "B"))
    parser.add_argument("--light-dir", type=float, nargs=3, default=KEY_DIRECTION, metavar=("X", "Y", "Z"))
    parser.add_argument("--light-color", type=float, nargs=3, default=KEY_COLOR, metavar=("R", "G", "B"))
    parser.add_argument("--intensity", type=float, default=KEY_INTENSITY)
    opts = parser.parse_args(argv)
    if not 8 <= opts.size <= 4096:
        parser.error("--size must be 8..4096")
    if not 1 <= opts.samples <= 60:
        parser.error("--samples must be 1..60")
    if not 0 <= opts.blur <= 8:
        parser.error("--blur must be 0..8")
    if math.sqrt(dot(opts.light_dir, opts.light_dir)) < 1e-6:
        parser.error("--light-dir must not be zero")
    config_dir = opts.config_dir or os.path.join(opts.content_dir, "Config")
    warnings = 0
    try:
        for prefab_path in opts.prefabs:
            data = load_prefab(prefab_path)
            objects = walk(prefab_path, data["root"])
            boxes = casters(objects)
            for receiver, res in receivers_of(prefab_path, data, objects, opts.size):
                png, stats = bake(receiver, boxes, opts)
                out = os.path.join(opts.content_dir, res)
                changed = write_if_changed(out, png)
                print(f"{prefab_path}: {receiver.path} -> {res}: {opts.size}x{opts.size}, {len(boxes)} casters, "
                      f"{stats['shadowed'] * 100.0 / opts.size ** 2:.1f}% in shadow, darkest {stats['min']:.2f}, "
                      f"mean {stats['mean']:.2f}, {'written' if changed else 'unchanged'}")
            if os.path.isdir(config_dir):
                lines = fire_lines(config_dir, data["root"].get("name", ""))
                by_path = {o.path: o for o in objects}
                for path, label in blocked_lines(boxes, lines, {"Walls"}, by_path):
                    print(f"{prefab_path}: warning: {path} crosses a line of fire ({label})")
                    warnings += 1
    except BakeError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    return 2 if warnings else 0


if __name__ == "__main__":
    sys.exit(main())
