#!/usr/bin/env python3
"""Writes the scene textures (content/Scene/Textures/*.png): the three grounds (courtyard
paving, dockyard concrete, rooftop membrane), plaster, building facade, brick, stone and
sandbag cover, crate wood, painted metal and the sky; for the actors and explosives the soft
blob shadow (RGBA), the barrel's drum and the car's body and cabin. Standard library only,
fixed seeds, so a run repeats byte for byte; a file is rewritten only when its bytes change.

Every texture but the sky and those mapped once per face (crate, car, shadow) tiles
seamlessly (the noise lattices wrap). They are kept light and low in contrast: the material
colour gives the hue and the light map the shadows.
Run from anywhere: python3 tools/make_scene_textures.py [--out DIR] [--only NAME ...]
"""
import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_files import rgb_png, rgba_png, write_if_changed  # noqa: E402

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "Scene", "Textures"))


# ---------------------------------------------------------------------------------------------
# Images: three channels of floats in 0..1, rows from the top, and an optional alpha channel
# (None: the PNG is RGB).

class Image:
    def __init__(self, w, h, rgb=(1.0, 1.0, 1.0), alpha=None):
        self.w, self.h = w, h
        self.r = [rgb[0]] * (w * h)
        self.g = [rgb[1]] * (w * h)
        self.b = [rgb[2]] * (w * h)
        self.a = None if alpha is None else [alpha] * (w * h)

    def set(self, i, rgb):
        self.r[i], self.g[i], self.b[i] = rgb

    def scale(self, i, k):
        self.r[i] *= k
        self.g[i] *= k
        self.b[i] *= k


def png_bytes(img):
    """The image as an 8-bit RGB PNG, or RGBA when it has alpha (channels clamped to 0..1)."""
    channels = (img.r, img.g, img.b) if img.a is None else (img.r, img.g, img.b, img.a)
    rows = []
    for y in range(img.h):
        row = bytearray()
        for x in range(img.w):
            i = y * img.w + x
            for ch in channels:
                row.append(max(0, min(255, int(round(ch[i] * 255.0)))))
        rows.append(row)
    return (rgb_png if img.a is None else rgba_png)(img.w, img.h, rows)


# ---------------------------------------------------------------------------------------------
# Tileable noise. A lattice of cells_x x cells_y random values that wraps at the image edge,
# smoothly interpolated; fbm adds octaves of doubling frequency.

def _smooth(t):
    return t * t * (3.0 - 2.0 * t)


def value_noise(w, h, cells_x, cells_y, rng):
    lattice = [[rng.random() for _ in range(cells_x)] for _ in range(cells_y)]
    xs = []
    for x in range(w):
        fx = x * cells_x / w
        ix = int(fx)
        xs.append((ix % cells_x, (ix + 1) % cells_x, _smooth(fx - ix)))
    out = [0.0] * (w * h)
    for y in range(h):
        fy = y * cells_y / h
        iy = int(fy)
        ty = _smooth(fy - iy)
        row0 = lattice[iy % cells_y]
        row1 = lattice[(iy + 1) % cells_y]
        base = y * w
        for x, (x0, x1, tx) in enumerate(xs):
            a = row0[x0] + (row0[x1] - row0[x0]) * tx
            b = row1[x0] + (row1[x1] - row1[x0]) * tx
            out[base + x] = a + (b - a) * ty
    return out


def fbm(w, h, cells, octaves, rng, gain=0.5, aspect=(1, 1)):
    """Sum of octaves normalised to 0..1; aspect stretches the cells (grain along one axis)."""
    total = [0.0] * (w * h)
    amp, norm = 1.0, 0.0
    c = cells
    for _ in range(octaves):
        layer = value_noise(w, h, max(1, c * aspect[0]), max(1, c * aspect[1]), rng)
        for i, v in enumerate(layer):
            total[i] += v * amp
        norm += amp
        amp *= gain
        c *= 2
    return [v / norm for v in total]


def wrap_dist(a, b, period):
    d = abs(a - b) % period
    return min(d, period - d)


def lerp3(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


def jitter(rng, rgb, amount):
    k = 1.0 + (rng.random() * 2.0 - 1.0) * amount
    return (rgb[0] * k, rgb[1] * k, rgb[2] * k)


# ---------------------------------------------------------------------------------------------
# Blocks: a running-bond layout of rectangles (paving, bricks, ashlar, sandbags). For each
# pixel: the block it lies in and the distance to the block's nearest edge, in pixels.

def block_layout(w, h, rows, cols, rng, stagger=0.5, ragged=0.0):
    """Per row: the block edges along x (wrapping at w). ragged varies block lengths."""
    layout = []
    for r in range(rows):
        edges = []
        offset = (r % 2) * stagger * w / cols
        for c in range(cols):
            e = offset + c * w / cols
            if ragged and c > 0:
                e += (rng.random() - 0.5) * ragged * w / cols
            edges.append(e % w)
        edges.sort()
        layout.append(edges)
    return layout


def block_at(layout, w, h, x, y):
    rows = len(layout)
    rh = h / rows
    r = min(rows - 1, int(y / rh))
    dy = min(y - r * rh, (r + 1) * rh - y)
    edges = layout[r]
    # The block is the one whose left edge is the last at or before x (wrapping).
    k = len(edges) - 1
    for i, e in enumerate(edges):
        if e <= x:
            k = i
    left = edges[k]
    right = edges[(k + 1) % len(edges)]
    if right <= left:
        right += w
    xx = x if x >= left else x + w
    dx = min(xx - left, right - xx)
    return (r, k), min(dx, dy), (xx - left) / (right - left), (y - r * rh) / rh


# ---------------------------------------------------------------------------------------------
# The textures.

def paving(size=256, seed=11):
    """Courtyard: square sandstone slabs in a running bond, thin soft joints."""
    rng = random.Random(seed)
    img = Image(size, size)
    grain = fbm(size, size, 8, 4, rng)
    blotch = fbm(size, size, 2, 2, rng)
    layout = block_layout(size, size, 4, 4, rng, stagger=0.5)
    tints = {}
    for y in range(size):
        for x in range(size):
            i = y * size + x
            key, edge, _, _ = block_at(layout, size, size, x + 0.5, y + 0.5)
            if key not in tints:
                tints[key] = jitter(rng, (0.93, 0.90, 0.85), 0.05)
            base = tints[key]
            k = 0.93 + 0.09 * grain[i] + 0.05 * (blotch[i] - 0.5)
            if edge < 1.2:
                k *= 0.80
            elif edge < 2.6:
                k *= 0.92 + 0.05 * (edge - 1.2)
            img.set(i, (base[0] * k, base[1] * k, base[2] * k))
    return img


def concrete_ground(size=256, seed=23):
    """Dockyard: poured concrete in four slabs, saw-cut joints, faint oil stains."""
    rng = random.Random(seed)
    img = Image(size, size)
    grain = fbm(size, size, 16, 3, rng)
    cloud = fbm(size, size, 3, 3, rng)
    stains = [(rng.random() * size, rng.random() * size, 6 + rng.random() * 18) for _ in range(5)]
    half = size // 2
    for y in range(size):
        for x in range(size):
            i = y * size + x
            k = 0.90 + 0.06 * (grain[i] - 0.5) + 0.10 * (cloud[i] - 0.5)
            for sx, sy, sr in stains:
                d = math.hypot(wrap_dist(x, sx, size), wrap_dist(y, sy, size))
                if d < sr * 1.5:
                    k *= 1.0 - 0.10 * max(0.0, 1.0 - d / (sr * 1.5)) ** 2
            jx = min(wrap_dist(x + 0.5, 0, size), wrap_dist(x + 0.5, half, size))
            jy = min(wrap_dist(y + 0.5, 0, size), wrap_dist(y + 0.5, half, size))
            if min(jx, jy) < 1.0:
                k *= 0.82
            img.set(i, (0.92 * k, 0.92 * k, 0.90 * k))
    return img


def roof_membrane(size=256, seed=37):
    """Rooftop: fine gravel over a bitumen membrane laid in overlapping sheets."""
    rng = random.Random(seed)
    img = Image(size, size)
    coarse = fbm(size, size, 4, 2, rng)
    speck = fbm(size, size, 64, 2, rng)
    layout = block_layout(size, size, 4, 2, rng, stagger=0.5)
    for y in range(size):
        for x in range(size):
            i = y * size + x
            _, edge, _, fy = block_at(layout, size, size, x + 0.5, y + 0.5)
            k = 0.88 + 0.12 * (speck[i] - 0.5) + 0.06 * (coarse[i] - 0.5)
            if edge < 1.5:
                k *= 0.86
            elif fy > 0.96:  # the lap of the sheet above throws a thin soft line
                k *= 0.94
            img.set(i, (0.92 * k, 0.91 * k, 0.90 * k))
    return img


def plaster(size=256, seed=41):
    """Concrete / plaster wall: soft mottling, faint formwork panels and tie holes, rain streaks."""
    rng = random.Random(seed)
    img = Image(size, size)
    mottle = fbm(size, size, 4, 4, rng)
    streak = fbm(size, size, 16, 2, rng, aspect=(1, 0))  # vertical streaks: no variation down
    half = size // 2
    holes = [(x, y) for x in (size // 4, 3 * size // 4) for y in (size // 4, 3 * size // 4)]
    for y in range(size):
        for x in range(size):
            i = y * size + x
            k = 0.90 + 0.08 * (mottle[i] - 0.5) + 0.05 * (streak[i] - 0.5)
            if min(wrap_dist(x + 0.5, 0, size), wrap_dist(y + 0.5, half, size), wrap_dist(y + 0.5, 0, size)) < 0.8:
                k *= 0.90
            for hx, hy in holes:
                if (x - hx) ** 2 + (y - hy) ** 2 < 5:
                    k *= 0.78
            img.set(i, (0.94 * k, 0.93 * k, 0.91 * k))
    return img


def facade(size=256, seed=43):
    """Building walls: plaster with a square grid of recessed windows (2 x 2 per tile), the
    pattern symmetric under a quarter turn so it reads the same on every face."""
    rng = random.Random(seed)
    img = Image(size, size)
    mottle = fbm(size, size, 4, 3, rng)
    cell = size // 2
    win = cell * 0.46
    frame = 3.0
    glass_tints = {}
    for y in range(size):
        for x in range(size):
            i = y * size + x
            cx, cy = x // cell, y // cell
            lx = x % cell - (cell - 1) / 2.0
            ly = y % cell - (cell - 1) / 2.0
            m = max(abs(lx), abs(ly))
            k = 0.92 + 0.07 * (mottle[i] - 0.5)
            if m < win / 2:
                if (cx, cy) not in glass_tints:
                    glass_tints[(cx, cy)] = 0.50 + rng.random() * 0.12
                g = glass_tints[(cx, cy)] + 0.05 * (mottle[i] - 0.5)
                if m > win / 2 - frame:
                    rgb = (0.80 * k, 0.80 * k, 0.79 * k)  # frame
                else:
                    rgb = (g * 0.86, g * 0.93, g * 1.02)  # glass, a little blue
            elif m < win / 2 + 2.0:
                rgb = (0.74 * k, 0.74 * k, 0.73 * k)  # reveal shadow
            else:
                rgb = (0.95 * k, 0.94 * k, 0.92 * k)
            img.set(i, rgb)
    return img


def brick(size=256, seed=53):
    """Brick in running bond, 8 courses by 4 bricks a tile, soft mortar joints."""
    rng = random.Random(seed)
    img = Image(size, size)
    grain = fbm(size, size, 16, 3, rng)
    layout = block_layout(size, size, 8, 4, rng, stagger=0.5)
    tints = {}
    mortar = (0.86, 0.84, 0.80)
    for y in range(size):
        for x in range(size):
            i = y * size + x
            key, edge, _, _ = block_at(layout, size, size, x + 0.5, y + 0.5)
            if key not in tints:
                base = lerp3((0.84, 0.62, 0.52), (0.76, 0.56, 0.5), rng.random())
                tints[key] = jitter(rng, base, 0.06)
            k = 0.94 + 0.10 * (grain[i] - 0.5)
            if edge < 2.0:
                rgb = mortar
                k = 0.96 + 0.06 * (grain[i] - 0.5)
            elif edge < 3.5:
                rgb = lerp3(mortar, tints[key], (edge - 2.0) / 1.5)
            else:
                rgb = tints[key]
            img.set(i, (rgb[0] * k, rgb[1] * k, rgb[2] * k))
    return img


def stone(size=256, seed=61):
    """Stone cover: ashlar in four courses of ragged-length blocks, bevelled edges."""
    rng = random.Random(seed)
    img = Image(size, size)
    grain = fbm(size, size, 8, 4, rng)
    layout = block_layout(size, size, 4, 3, rng, stagger=0.45, ragged=0.5)
    tints = {}
    for y in range(size):
        for x in range(size):
            i = y * size + x
            key, edge, _, _ = block_at(layout, size, size, x + 0.5, y + 0.5)
            if key not in tints:
                tints[key] = jitter(rng, (0.92, 0.90, 0.86), 0.06)
            base = tints[key]
            k = 0.92 + 0.12 * (grain[i] - 0.5)
            if edge < 2.0:
                k *= 0.72
            elif edge < 6.0:
                k *= 0.86 + 0.14 * (edge - 2.0) / 4.0
            img.set(i, (base[0] * k, base[1] * k, base[2] * k))
    return img


def sandbag(size=256, seed=67):
    """Sandbags: four staggered rows of rounded bags, darker toward their seams, coarse weave."""
    rng = random.Random(seed)
    img = Image(size, size)
    weave = fbm(size, size, 64, 1, rng)
    lumps = fbm(size, size, 8, 2, rng)
    layout = block_layout(size, size, 4, 2, rng, stagger=0.5)
    tints = {}
    for y in range(size):
        for x in range(size):
            i = y * size + x
            key, _, fx, fy = block_at(layout, size, size, x + 0.5, y + 0.5)
            if key not in tints:
                tints[key] = jitter(rng, (0.90, 0.84, 0.70), 0.05)
            # A pillow: bright in the middle, rolling off to the seams, lit a little from above.
            px, py = (fx - 0.5) * 2.0, (fy - 0.5) * 2.0
            d = min(1.0, (abs(px) ** 4 + abs(py) ** 2.5) ** 0.5)
            k = 1.0 - 0.32 * d ** 3 - 0.06 * py
            k *= 0.94 + 0.06 * ((x + y) % 3 == 0) * weave[i] + 0.06 * (lumps[i] - 0.5)
            base = tints[key]
            img.set(i, (base[0] * k, base[1] * k, base[2] * k))
    return img


def crate(size=256, seed=71):
    """Wooden crate face (mapped 0..1 per box face): a frame of boards around vertical planks
    and a diagonal brace."""
    rng = random.Random(seed)
    img = Image(size, size)
    grain_v = fbm(size, size, 4, 3, rng, aspect=(8, 1))  # grain along y: many cells across, few down
    grain_h = fbm(size, size, 4, 3, rng, aspect=(1, 8))
    fine = fbm(size, size, 8, 2, rng, aspect=(6, 1))
    border = size * 0.13
    planks = 4
    plank_w = size / planks
    tints = [jitter(rng, (0.90, 0.74, 0.52), 0.06) for _ in range(planks + 6)]
    for y in range(size):
        for x in range(size):
            i = y * size + x
            fx, fy = x + 0.5, y + 0.5
            edge_d = min(fx, fy, size - fx, size - fy)
            diag = abs((fx - border) - (size - border - fy)) / math.sqrt(2.0)
            inner = edge_d >= border
            if not inner:
                # Frame boards: horizontal along the top and bottom, vertical at the sides.
                horizontal = min(fy, size - fy) < min(fx, size - fx)
                t = tints[planks + (0 if horizontal else 1) + (2 if (fy < size / 2 if horizontal else fx < size / 2) else 0)]
                g = grain_h[i] if horizontal else grain_v[i]
                k = 0.96 + 0.10 * (g - 0.5)
                if edge_d < 2.0 or abs(edge_d - border) < 1.5:
                    k *= 0.78
            elif diag < size * 0.06:
                t = tints[-1]
                k = 1.0 + 0.10 * (fine[i] - 0.5)
                if abs(diag - size * 0.06) < 1.5:
                    k *= 0.80
            else:
                p = int(fx / plank_w)
                t = tints[p]
                k = 0.90 + 0.12 * (grain_v[i] - 0.5) + 0.05 * (fine[i] - 0.5)
                if min(fx % plank_w, plank_w - fx % plank_w) < 1.5:
                    k *= 0.72
            img.set(i, (t[0] * k, t[1] * k, t[2] * k))
    return img


def metal(size=256, seed=79):
    """Painted corrugated metal (containers, sheds): vertical ribs, worn paint, rust freckles."""
    rng = random.Random(seed)
    img = Image(size, size)
    wear = fbm(size, size, 8, 4, rng)
    ribs = 8
    rust = fbm(size, size, 16, 2, rng)
    for y in range(size):
        for x in range(size):
            i = y * size + x
            phase = (x + 0.5) / size * ribs * 2.0 * math.pi
            k = 0.92 + 0.07 * math.sin(phase) + 0.06 * (wear[i] - 0.5)
            rgb = (0.93 * k, 0.93 * k, 0.93 * k)
            r = rust[i] * wear[i]
            if r > 0.40:
                t = min(1.0, (r - 0.40) / 0.25)
                rgb = lerp3(rgb, (0.70 * k, 0.58 * k, 0.48 * k), 0.45 * t * t)
            img.set(i, rgb)
    return img


def sky(size=256, seed=89):
    """The backdrop: a gradient from a deeper blue overhead to a pale haze at the horizon, with
    soft drifting clouds low in the middle band, the top kept clear and mid-toned for the HUD
    over it. Tiles across, not down."""
    rng = random.Random(seed)
    img = Image(size, size)
    cloud = fbm(size, size, 4, 5, rng)
    zenith = (0.36, 0.54, 0.8)
    horizon = (0.8, 0.85, 0.9)
    for y in range(size):
        t = y / (size - 1)  # 0 at the top
        base = lerp3(zenith, horizon, t ** 1.6)
        band = math.exp(-((t - 0.62) / 0.2) ** 2)  # clouds thin out overhead and at the horizon
        for x in range(size):
            i = y * size + x
            c = max(0.0, (cloud[i] - 0.44) / 0.3) * band
            c = min(1.0, c) ** 1.3
            shade = 0.97 - 0.08 * max(0.0, cloud[(min(size - 1, y + 6)) * size + x] - cloud[i]) * 4.0
            cl = (shade, shade * 0.99, shade * 0.98)
            img.set(i, lerp3(base, cl, 0.75 * c))
    return img


# ---------------------------------------------------------------------------------------------
# Actors and explosives. These are mapped in mesh uv: a Plane's 0..1 for the shadow, a
# cylinder's side (u around, v up) for the barrel, a box's faces for the car. On a box's side
# faces u runs up and v along the face, so the car's images are drawn with up to the right and
# the car's length down the image (the bottom row is the front on the face toward +z).

def blob_shadow(size=128):
    """The soft disc under a character or an explosive: black, alpha 1 over the inner 40 % of
    the radius and falling smoothly to 0 before the rim, so the border texels are clear and
    the repeating sampler cannot bleed the disc into its neighbours. The material's alpha sets
    how dark it lands; a non-uniform scale makes it an ellipse."""
    img = Image(size, size, (0.0, 0.0, 0.0), alpha=0.0)
    half = size / 2.0
    for y in range(size):
        for x in range(size):
            r = math.hypot(x + 0.5 - half, y + 0.5 - half) / half
            t = max(0.0, min(1.0, (1.0 - r) / 0.6))
            img.a[y * size + x] = t * t * (3.0 - 2.0 * t)
    return img


def _ridge(h, centre, width):
    """Fake relief of a raised rib across the image: the upper flank (toward the light, which
    comes from above) lighter, the lower one darker; 0 away from it."""
    d = (h - centre) / width
    return 0.13 * math.sin(math.pi * d) if abs(d) < 1.0 else 0.0


def barrel(size=256, seed=97):
    """The oil drum's side (u around it from local +x, tiling; v up): painted steel with two
    rolling hoops at a third and two thirds of the height, thin swages near the ends, dark
    chimes at the rims, a weld seam, chipped paint and grime toward the foot, and a lighter
    hazard panel with a dark diamond on the +x side. The caps show the whole image, so their
    ribs read as the lid's."""
    rng = random.Random(seed)
    img = Image(size, size)
    wear = fbm(size, size, 8, 4, rng)
    chips = fbm(size, size, 32, 2, rng)
    for y in range(size):
        h = 1.0 - (y + 0.5) / size  # height up the drum
        for x in range(size):
            i = y * size + x
            u = (x + 0.5) / size
            k = 0.84 + 0.08 * (wear[i] - 0.5)
            for centre, width in ((1.0 / 3.0, 0.04), (2.0 / 3.0, 0.04), (0.09, 0.016), (0.91, 0.016)):
                k += _ridge(h, centre, width)
            k *= 1.0 - 0.22 * max(0.0, 1.0 - h / 0.3) ** 2  # grime at the foot
            if wrap_dist(x + 0.5, size / 2.0, size) < 1.5:
                k *= 0.82  # weld seam, at the back (u = 0 faces local +x)
            rgb = (k, k, k)
            # Hazard panel between the hoops: lighter paint, a dark diamond outline.
            pu, ph = (wrap_dist(u, 0.03, 1.0)) / 0.12, (h - 0.5) / 0.11
            if abs(pu) < 1.0 and abs(ph) < 1.0:
                edge = min(1.0 - abs(pu), 1.0 - abs(ph))
                k2 = 1.0 if edge > 0.06 else 0.7
                diamond = abs(pu) + abs(ph)
                if abs(diamond - 0.62) < 0.07 or diamond < 0.2:
                    k2 = 0.32
                rgb = (k2, k2 * 0.98, k2 * 0.96)
            # Paint chipped to dark steel where the rims and hoops take knocks.
            knock = max(0.0, 1.0 - min(abs(h - 0.03), abs(h - 0.97), abs(h - 1 / 3), abs(h - 2 / 3)) / 0.08)
            if chips[i] + 0.2 * knock > 0.82:
                rgb = (0.42, 0.40, 0.40)
            if h < 0.025 or h > 0.975:
                rgb = (rgb[0] * 0.6, rgb[1] * 0.6, rgb[2] * 0.6)  # the chimes
            img.set(i, rgb)
    return img


def _line(d, half_width):
    """1 on a line of half_width pixels, soft over one more pixel."""
    return max(0.0, min(1.0, half_width + 1.0 - abs(d)))


def car_body(size=256, seed=101):
    """The car's lower body (one image per box face): car paint lighter toward the top, a crease
    along the flank, door seams with handles between the cabin's pillars, the doors' lower
    edge, dark bumpers at both ends and grime along the sill. Image right is up the flank
    (0.6 m), image down toward the car's rear (4 m), so the lines are drawn a few pixels wide
    across and fine along."""
    rng = random.Random(seed)
    img = Image(size, size)
    fine = fbm(size, size, 8, 3, rng)
    seams = (0.30, 0.55, 0.80)  # fractions of the length from the front: A, B and C pillars
    px_along = 1.0 / size  # one texel, as a fraction
    for y in range(size):
        along = (size - y - 0.5) / size  # v: 0 at the front
        for x in range(size):
            i = y * size + x
            up = (x + 0.5) / size
            k = 0.86 + 0.10 * up + 0.03 * (fine[i] - 0.5)
            k *= 1.0 - 0.25 * max(0.0, 1.0 - up / 0.14) ** 2  # sill grime
            # Crease: a highlight over a shadow line.
            k += 0.07 * _line((up - 0.735) * size, 2.0) - 0.12 * _line((up - 0.71) * size, 1.5)
            if up > 0.12:
                for sv in seams:
                    k -= 0.35 * _line((along - sv) / px_along, 0.6)
            if seams[0] <= along <= seams[-1]:
                k -= 0.3 * _line((up - 0.12) * size, 1.5)  # the doors' lower edge
            for sv in seams[1:]:
                # Handles just ahead of the seam behind each door.
                if sv - 0.045 <= along <= sv - 0.015 and 0.6 <= up <= 0.67:
                    k = 0.5 if up < 0.655 else 1.0
            if along < 0.025 or along > 0.975:
                k = 0.42 + 0.04 * (fine[i] - 0.5) if up < 0.5 else k * 0.9  # bumpers
            img.set(i, (k, k, k))
    return img


def car_cabin(size=256, seed=103):
    """The car's cabin: painted pillars and frame around tinted glass with a rubber seal and a
    soft diagonal reflection; the windscreen and rear window lean, so the side glass narrows
    toward the roof, and a slim pillar parts the front and rear windows. Same axes as
    car_body (right is up, down is toward the rear). Glass is drawn dark and bluish so that
    under the body's paint colour it reads as glass."""
    rng = random.Random(seed)
    img = Image(size, size)
    fine = fbm(size, size, 8, 2, rng)
    glass = (0.36, 0.42, 0.47)
    for y in range(size):
        along = (size - y - 0.5) / size
        for x in range(size):
            i = y * size + x
            up = (x + 0.5) / size
            front = 0.05 + 0.14 * up
            rear = 0.95 - 0.11 * up
            inside = 0.1 < up < 0.86 and front < along < rear and abs(along - 0.5) > 0.028
            edge = min(up - 0.1, 0.86 - up, (along - front) * 4.0, (rear - along) * 4.0, abs(along - 0.5) - 0.028)
            if inside:
                streak = max(0.0, 1.0 - abs((along * 3.0 + up) % 1.0 - 0.5) / 0.08) * 0.12
                g = 1.0 + streak + 0.03 * (fine[i] - 0.5)
                rgb = (glass[0] * g, glass[1] * g, glass[2] * g)
                if edge < 0.012:
                    rgb = (0.22, 0.22, 0.23)  # seal
            else:
                k = 0.9 + 0.08 * up + 0.03 * (fine[i] - 0.5)
                rgb = (k, k, k)
            img.set(i, rgb)
    return img


TEXTURES = {
    "ground_courtyard": paving,
    "ground_dockyard": concrete_ground,
    "ground_rooftop": roof_membrane,
    "plaster": plaster,
    "facade": facade,
    "brick": brick,
    "stone": stone,
    "sandbag": sandbag,
    "crate": crate,
    "metal": metal,
    "sky": sky,
    "blob_shadow": blob_shadow,
    "barrel": barrel,
    "car_body": car_body,
    "car_cabin": car_cabin,
}

# Mapped once per face or quad, not tiled: their edges need not match.
NOT_TILED = {"crate", "blob_shadow", "car_body", "car_cabin"}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=OUT, help="folder for the PNGs (default: content/Scene/Textures)")
    parser.add_argument("--only", nargs="+", metavar="NAME", help="make only these (" + ", ".join(TEXTURES) + ")")
    args = parser.parse_args(argv)
    names = args.only or list(TEXTURES)
    unknown = [n for n in names if n not in TEXTURES]
    if unknown:
        parser.error("unknown texture " + ", ".join(repr(n) for n in unknown) + "; known: " + ", ".join(TEXTURES))
    for name in names:
        img = TEXTURES[name]()
        path = os.path.join(args.out, name + ".png")
        changed = write_if_changed(path, png_bytes(img))
        print(f"{path}: {img.w}x{img.h} {'written' if changed else 'unchanged'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
