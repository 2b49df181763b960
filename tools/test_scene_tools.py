#!/usr/bin/env python3
"""Checks of the scene content tools (make_scene_textures.py, bake_lightmaps.py, png_files.py):
where shadows land on the light map and how dark they are, bad prefabs reported by file and
place, the line-of-fire warning, seamless, repeatable textures that match the committed files,
the blob shadow's round soft alpha, and the PNG writers.
Run: python3 -m unittest discover -s tools -p 'test_*.py'
"""
import contextlib
import io
import json
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bake_lightmaps  # noqa: E402
import make_scene_textures  # noqa: E402
import png_files  # noqa: E402

TEXTURE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "Scene", "Textures")


def read_png(data):
    """(width, height, rows of pixel tuples) of an unfiltered 8-bit RGB or RGBA PNG, as the
    tools write: (r, g, b) or (r, g, b, a)."""
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) in ((8, 2), (8, 6))
            n_ch = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    rows = []
    stride = n_ch * w + 1
    assert len(raw) == h * stride
    for y in range(h):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0
        rows.append([tuple(line[1 + n_ch * x:1 + n_ch * (x + 1)]) for x in range(w)])
    return w, h, rows


def box(name, pos, scale, rot=None, mesh="Box", layer=None):
    o = {"name": name, "transform": {"position": pos, "scale": scale},
         "components": [{"type": "MeshRenderer", "properties": {"mesh": mesh, "materials": ["m"]}}]}
    if rot:
        o["transform"]["rotation"] = rot
    if layer:
        o["layer"] = layer
    return o


def scene(children, light_map=None, name="stage_test"):
    config = {"type": "SceneConfig", "properties": {}}
    if light_map is not None:
        config["properties"]["lightMap"] = light_map
    # A 10 x 10 m ground: Plane scale 1 at the origin, x and z -5..5.
    ground = {"name": "Ground", "components": [{"type": "MeshRenderer", "properties": {"mesh": "Plane"}}]}
    return {"version": 1, "root": {"name": name, "components": [config],
                                   "children": [{"name": "Environment", "children": [ground] + children}]}}


class BakeTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def run_tool(self, prefab, *args):
        path = os.path.join(self.dir.name, "stage_test.prefab")
        with open(path, "w", encoding="utf-8") as f:
            f.write(prefab if isinstance(prefab, str) else json.dumps(prefab))
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            rc = bake_lightmaps.main([path, "--content-dir", self.dir.name, "--size", "40", "--samples", "8",
                                      "--blur", "0", "--ao-strength", "0", *args])
        return rc, out.getvalue(), err.getvalue()

    def texel(self, rows, x, z):
        """The texel over world (x, z) of the 10 m test ground: u = (x + 5) / 10, v = (z + 5) / 10,
        image rows from the top (v = 1)."""
        n = len(rows)
        i = int((x + 5) / 10 * n)
        j = int((1 - (z + 5) / 10) * n)
        return rows[j][i]

    def bake_rows(self, children, *args):
        rc, out, err = self.run_tool(scene(children), *args)
        self.assertEqual(rc, 0, out + err)
        with open(os.path.join(self.dir.name, "Scene", "Lightmaps", "test_0.png"), "rb") as f:
            return read_png(f.read())[2]

    def test_shadows_fall_away_from_the_light_and_keep_the_ambient_share(self):
        # A 2 m cube standing at the origin; the light travels -x, down and +z, so the shadow
        # lies toward -x and +z of it and nothing toward +x or -z.
        rows = self.bake_rows([box("cube", [0, 1, 0], [2, 2, 2])])
        key = [c * bake_lightmaps.KEY_INTENSITY for c in bake_lightmaps.KEY_COLOR]
        to_light = bake_lightmaps.normalize(tuple(-c for c in bake_lightmaps.KEY_DIRECTION))
        ndotl = to_light[1]
        full_shadow = [round(255 * a / (a + k * ndotl)) for a, k in zip(bake_lightmaps.AMBIENT, key)]
        cases = [
            ((-1.6, 1.6), "shadow"),   # behind and right of the cube, inside its shadow
            ((-2.0, 0.5), "shadow"),
            ((2.5, 0.0), "lit"),       # toward the light
            ((0.0, -2.5), "lit"),
            ((-3.5, 4.0), "lit"),      # past the shadow's end
        ]
        for (x, z), want in cases:
            with self.subTest(x=x, z=z):
                got = self.texel(rows, x, z)
                if want == "lit":
                    self.assertEqual(got, (255, 255, 255))
                else:
                    for c in range(3):
                        self.assertAlmostEqual(got[c], full_shadow[c], delta=2)

    def test_rotation_and_parent_scale_move_the_caster(self):
        # A long bar along x, turned 90 degrees about y inside a parent scaled 2x: it lies along
        # z, 4 m long, at x = -2, so ground at (-2.8, 0) is shadowed and (-2.8, 3.5) is not.
        parent = {"name": "group", "transform": {"position": [-2, 0, 0], "scale": [2, 2, 2]},
                  "children": [box("bar", [0, 0.5, 0], [2, 1, 0.25], rot=[0, 90, 0])]}
        rows = self.bake_rows([parent])
        self.assertLess(self.texel(rows, -2.8, 0.6)[0], 128)
        self.assertEqual(self.texel(rows, -2.8, 3.6), (255, 255, 255))
        self.assertEqual(self.texel(rows, 1.0, 0.0), (255, 255, 255))

    def test_round_primitives_cast_round_shadows(self):
        # A sphere's shadow misses the corners of its bounding box's shadow.
        rows = self.bake_rows([box("ball", [0, 2, 0], [2, 2, 2], mesh="Sphere")])
        centre = self.texel(rows, -1.1, 1.0)
        self.assertLess(centre[0], 128)
        shadow_count = sum(1 for row in rows for t in row if t[0] < 128)
        rows_box = self.bake_rows([box("cube", [0, 2, 0], [2, 2, 2])])
        box_count = sum(1 for row in rows_box for t in row if t[0] < 128)
        self.assertLess(shadow_count, box_count * 0.9)

    def test_inactive_objects_and_other_meshes_cast_nothing(self):
        hidden = box("hidden", [0, 1, 0], [2, 2, 2])
        hidden["active"] = False
        rows = self.bake_rows([hidden, box("sky", [0, 1, 0], [2, 2, 2], mesh="Quad")])
        self.assertTrue(all(t == (255, 255, 255) for row in rows for t in row))

    def test_bad_input_is_an_error_naming_the_file_and_place(self):
        bad_lm = {"mLightDataCount": 1, "mLightMapColorList": ["../outside.png"],
                  "mRendererList": [{"path": "Environment/Ground", "mLightMapIndex": 0}]}
        no_plane = {"mLightDataCount": 1, "mLightMapColorList": ["Scene/Lightmaps/x.png"],
                    "mRendererList": [{"path": "Environment/cube", "mLightMapIndex": 0}]}
        bad_index = {"mLightDataCount": 1, "mLightMapColorList": ["Scene/Lightmaps/x.png"],
                     "mRendererList": [{"path": "Environment/Ground", "mLightMapIndex": 3}]}
        cases = [
            ('{"root": {"name": "a",}', "malformed JSON at line 1"),
            (scene([box("cube", [0, 1], [1, 1, 1])]), "/stage_test/Environment/cube: transform.position: expected 3 numbers"),
            (scene([], bad_lm), "mRendererList[0]: light map path \"../outside.png\""),
            (scene([box("cube", [0, 1, 0], [1, 1, 1])], no_plane), "/stage_test/Environment/cube is not a Plane"),
            (scene([], bad_index), "mLightMapIndex 3 names no entry"),
            ([1, 2], "expected an object with a 'root' object"),
        ]
        for prefab, message in cases:
            with self.subTest(message=message):
                rc, out, err = self.run_tool(prefab if isinstance(prefab, str) else json.dumps(prefab))
                self.assertEqual(rc, 1)
                self.assertIn("stage_test.prefab", err)
                self.assertIn(message, err)
                self.assertNotIn("Traceback", err)
        self.assertFalse(os.path.exists(os.path.join(self.dir.name, "..", "outside.png")))

    def test_casters_in_a_line_of_fire_are_reported(self):
        config = os.path.join(self.dir.name, "Config")
        os.makedirs(config)
        tables = {
            "stage.k": "id\tscene_prefab\tenemy_ids\tenemy_posArr\tplayer_pos\tcamera_far_pos\tcamera_near_pos\texplosive_ids\n"
                       "int\tstring\tint[]\tstring[]\tstring\tfloat[]\tfloat[]\tint[]\n"
                       "1\tstage_test\t7\t0#0\t4#0\t5,2,0\t4.5,1.8,0\t\n",
            "enemy.k": "id\tmove_endPosArr\nint\tstring[]\n7\t0#2\n",
            "explosive.k": "id\texplosive_posArr\nint\tstring\n",
        }
        for name, text in tables.items():
            with open(os.path.join(config, name), "w", encoding="utf-8") as f:
                f.write(text)
        cases = [
            (box("crate", [2, 0.5, 0], [0.5, 1, 0.5]), True),       # between the player and the enemy
            (box("crate", [2, 0.5, 1], [0.5, 1, 0.5]), True),       # on the way to the move's end
            (box("crate", [2, 0.5, -2], [0.5, 1, 0.5]), False),     # off to the side
            (box("crate", [-2, 0.5, 0], [0.5, 1, 0.5]), False),     # behind the enemy
            (box("wall", [2, 0.5, 0], [0.5, 1, 0.5], layer="Walls"), False),  # cover is meant to be there
        ]
        for caster, blocked in cases:
            with self.subTest(caster=caster["transform"]["position"], layer=caster.get("layer")):
                rc, out, _ = self.run_tool(scene([caster]), "--config-dir", config)
                self.assertEqual(rc, 2 if blocked else 0, out)
                self.assertEqual("crosses a line of fire" in out, blocked, out)


def line_step(a, b):
    """Mean absolute channel difference between two lines of pixels."""
    return sum(abs(p - q) for pa, pb in zip(a, b) for p, q in zip(pa, pb)) / len(a)


class TextureTest(unittest.TestCase):
    def test_noise_wraps_at_the_edges(self):
        import random
        for cells, aspect in [(2, (1, 1)), (8, (1, 1)), (4, (8, 1)), (16, (1, 0))]:
            with self.subTest(cells=cells, aspect=aspect):
                n = make_scene_textures.fbm(64, 64, cells, 3, random.Random(5), aspect=aspect)
                grid = [[(v,) for v in n[y * 64:(y + 1) * 64]] for y in range(64)]
                cols = [[(grid[y][x][0],) for y in range(64)] for x in range(64)]
                for lines in (grid, cols):
                    inner = sum(line_step(lines[i], lines[i + 1]) for i in range(63)) / 63
                    self.assertLessEqual(line_step(lines[-1], lines[0]), 2.0 * inner + 1e-9)

    def test_textures_tile_without_a_seam_and_match_the_committed_files(self):
        # Across each edge the step is no larger than the largest step inside (a drawn joint);
        # the textures mapped once per face are left out and the sky tiles across only. A
        # committed image that the generator no longer gives byte for byte is a failure too.
        for name, make in make_scene_textures.TEXTURES.items():
            with self.subTest(texture=name):
                img = make()
                data = make_scene_textures.png_bytes(img)
                with open(os.path.join(TEXTURE_DIR, name + ".png"), "rb") as f:
                    self.assertTrue(f.read() == data, f"{name}.png differs from what the generator makes")
                if name in make_scene_textures.NOT_TILED:
                    continue
                w, h, rows = read_png(data)
                self.assertEqual((w, h), (img.w, img.h))
                cols = [[rows[y][x] for y in range(h)] for x in range(w)]
                directions = [cols] if name == "sky" else [rows, cols]
                for lines in directions:
                    inner = max(line_step(lines[i], lines[i + 1]) for i in range(len(lines) - 1))
                    self.assertLessEqual(line_step(lines[-1], lines[0]), inner)

    def test_blob_shadow_is_a_round_soft_disc_clear_at_the_rim(self):
        import math
        w, h, rows = read_png(make_scene_textures.png_bytes(make_scene_textures.blob_shadow()))
        self.assertEqual(len(rows[0][0]), 4)
        self.assertTrue(64 <= w == h <= 128)
        alpha = [[p[3] for p in row] for row in rows]
        self.assertTrue(all(p[:3] == (0, 0, 0) for row in rows for p in row))
        half = w / 2.0
        for y, x in [(h // 2, w // 2), (h // 2 - 1, w // 2 - 1), (h // 2, w // 2 - 1)]:
            self.assertGreaterEqual(alpha[y][x], 240)  # opaque in the middle
        border = alpha[0] + alpha[-1] + [r[0] for r in alpha] + [r[-1] for r in alpha]
        self.assertEqual(max(border), 0)  # the repeating sampler must see nothing to bleed
        for radius in (0.3, 0.6, 0.8):
            # Round: the same alpha at one radius in every direction, falling outward.
            ring = [alpha[int(half + radius * half * math.sin(a))][int(half + radius * half * math.cos(a))]
                    for a in (k * math.pi / 8 for k in range(16))]
            with self.subTest(radius=radius):
                self.assertLessEqual(max(ring) - min(ring), 16, ring)
        along = [alpha[h // 2][x] for x in range(w // 2, w)]
        self.assertTrue(all(a >= b for a, b in zip(along, along[1:])), along)
        self.assertGreater(along[0] - along[-1], 200)

    def test_same_bytes_every_run(self):
        first = make_scene_textures.png_bytes(make_scene_textures.brick())
        second = make_scene_textures.png_bytes(make_scene_textures.brick())
        self.assertEqual(first, second)


class PngFilesTest(unittest.TestCase):
    def test_writers_round_trip_and_refuse_rows_of_the_wrong_size(self):
        rgb = [bytes([10, 20, 30, 40, 50, 60]), bytes([70, 80, 90, 100, 110, 120])]
        rgba = [bytes([1, 2, 3, 0, 4, 5, 6, 128]), bytes([7, 8, 9, 255, 10, 11, 12, 64])]
        for writer, rows, n in [(png_files.rgb_png, rgb, 3), (png_files.rgba_png, rgba, 4)]:
            with self.subTest(channels=n):
                data = writer(2, 2, rows)
                self.assertEqual(data, writer(2, 2, rows))
                w, h, got = read_png(data)
                self.assertEqual((w, h), (2, 2))
                self.assertEqual([b"".join(bytes(p) for p in row) for row in got], rows)
                with self.assertRaisesRegex(ValueError, "row 1"):
                    writer(2, 2, [rows[0], rows[1][:-1]])
                with self.assertRaisesRegex(ValueError, "height 3"):
                    writer(2, 3, rows)


if __name__ == "__main__":
    unittest.main()
