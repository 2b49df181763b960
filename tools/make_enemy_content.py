#!/usr/bin/env python3
"""Writes the enemy and explosive models (content/Enemies/*.prefab), the enemies' animator
controller and the explosives' clips (content/Anims/). Low-poly primitives, one colour per
enemy kind. Run from the repository root: python3 tools/make_enemy_content.py

Layout the battle code relies on: an enemy's collider sits on its root (layer "Enemy"), the
animator on its first child "body", the weapon hang point at body/rig/arm_r/weapon_point (turned
so the weapon's barrel, built along -x, points along the enemy's facing +x), the health-bar
anchor "bloodPos" above the head. Explosives carry their box collider and clip player on the
root (layer "Explosive"); the car is tagged "Car" and marks its blast point with QuickFindScript.
Each has a soft blob shadow last among the root's children (a flat Plane just over the ground,
unlit and blended, no collider); the barrel and the car are textured in mesh uv with the
images of tools/make_scene_textures.py.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def mesh(name, mesh_name, material, pos, scale, rot=None):
    t = {"position": pos, "scale": scale}
    if rot is not None:
        t["rotation"] = rot
    return {"name": name, "transform": t,
            "components": [{"type": "MeshRenderer", "properties": {"mesh": mesh_name, "materials": [material]}}]}


# Roots stand at y -0.04 (the battle code's placement), the ground at 0: the disc lies 2 cm
# over it, enough against depth fighting at the cameras' distances, too little to show a gap.
SHADOW_Y = 0.06
SHADOW_MATERIAL = {"shader": "Unlit/Transparent", "renderQueue": 3000, "color": [0, 0, 0, 0.6],
                   "texture": "Scene/Textures/blob_shadow.png"}


def blob_shadow(length, width):
    """The disc as the root's last child, length along x and width along z in metres (the
    Plane primitive is 10 m square, facing up)."""
    return {"name": "blobShadow", "transform": {"position": [0, SHADOW_Y, 0], "scale": [length / 10.0, 1, width / 10.0]},
            "components": [{"type": "MeshRenderer", "properties": {"mesh": "Plane", "materials": ["shadow"]}}]}


def key(t, v):
    return {"time": t, "value": v}


def track(path, prop, keys):
    return {"path": path, "property": prop, "keys": keys}


# [SECTION] enemies

RIG_REST = [0, 0, 0]
ARM_REST = [0.2, 1.3, -0.25]


def enemy_clips():
    return [
        {"name": "idle", "length": 2.0, "loop": True, "tracks": [
            track("rig", "position", [key(0, RIG_REST), key(1.0, [0, 0.02, 0]), key(2.0, RIG_REST)])]},
        {"name": "move", "length": 0.6, "loop": True, "tracks": [
            track("rig", "position", [key(0, RIG_REST), key(0.15, [0, 0.06, 0]), key(0.3, RIG_REST),
                                      key(0.45, [0, 0.06, 0]), key(0.6, RIG_REST)]),
            track("rig/legs", "eulerAngles", [key(0, [0, 0, 0]), key(0.15, [0, 0, 12]), key(0.3, [0, 0, 0]),
                                              key(0.45, [0, 0, -12]), key(0.6, [0, 0, 0])])]},
        {"name": "attack", "length": 0.3, "tracks": [
            track("rig", "position", [key(0, RIG_REST), key(0.3, RIG_REST)]),
            track("rig/arm_r", "position", [key(0, ARM_REST), key(0.06, [0.12, 1.32, -0.25]), key(0.3, ARM_REST)])]},
        {"name": "down", "length": 0.4, "tracks": [
            track("rig", "position", [key(0, RIG_REST), key(0.4, [0, -0.7, 0])])]},
        {"name": "standChangeBullet2", "length": 1.5, "tracks": [
            track("rig", "position", [key(0, RIG_REST), key(1.5, RIG_REST)]),
            track("rig/arm_r", "eulerAngles", [key(0, [0, 0, 0]), key(0.5, [0, 0, -45]), key(1.0, [0, 0, -45]),
                                               key(1.5, [0, 0, 0])])]},
        {"name": "death", "length": 1.2, "tracks": [
            track("rig", "eulerAngles", [key(0, [0, 0, 0]), key(0.8, [0, 0, 85])]),
            track("rig", "position", [key(0, RIG_REST), key(0.8, [-0.5, -0.2, 0])])]},
    ]


def enemy_controller():
    return {
        "name": "enemy",
        "clips": enemy_clips(),
        "triggers": {"idle": "idle", "move": "move", "attack": "attack", "death": "death", "down": "down",
                     "up": "idle", "changeBullet": "standChangeBullet2"},
        "default": "idle",
    }


# kind: (suit colour, gear colour, body width factor, height factor)
ENEMY_KINDS = {
    "enemy_grunt": ([0.72, 0.3, 0.22], [0.35, 0.2, 0.16], 1.0, 1.0),
    "enemy_scout": ([0.47, 0.52, 0.24], [0.27, 0.3, 0.16], 0.85, 0.97),
    "enemy_gunner": ([0.24, 0.24, 0.26], [0.12, 0.12, 0.13], 1.1, 1.0),
    "enemy_heavy": ([0.46, 0.3, 0.64], [0.25, 0.17, 0.36], 1.3, 1.03),
}


def enemy_prefab(name, suit, gear, width, height):
    w = width
    rig = {"name": "rig", "children": [
        mesh("legs", "Box", "gear", [0, 0.45 * height, 0], [0.34 * w, 0.9 * height, 0.4 * w]),
        mesh("torso", "Box", "suit", [0, 1.2 * height, 0], [0.3 * w, 0.6 * height, 0.46 * w]),
        mesh("head", "Sphere", "skin", [0, 1.62 * height, 0], [0.26, 0.26, 0.26]),
        mesh("helmet", "Sphere", "gear", [0, 1.7 * height, 0], [0.28, 0.14, 0.28]),
        mesh("arm_l", "Box", "suit", [0.2, 1.25 * height, 0.3 * w], [0.5, 0.12, 0.12]),
        {"name": "arm_r", "transform": {"position": ARM_REST}, "children": [
            mesh("sleeve", "Box", "suit", [0, 0, 0], [0.5, 0.12, 0.12]),
            {"name": "weapon_point", "transform": {"position": [0.25, 0, 0], "rotation": [0, 180, 0]}},
        ]},
    ]}
    return {
        "version": 1,
        "materials": {
            "suit": {"shader": "Standard", "color": suit},
            "gear": {"shader": "Standard", "color": gear},
            "skin": {"shader": "Standard", "color": [0.86, 0.7, 0.56]},
            "shadow": SHADOW_MATERIAL,
        },
        "root": {
            "name": name,
            "layer": "Enemy",
            "components": [{"type": "BoxCollider",
                            "properties": {"center": [0, 0.9 * height, 0], "size": [0.6 * w, 1.8 * height, 0.6 * w]}}],
            "children": [
                {"name": "body", "components": [{"type": "Animator",
                                                 "properties": {"controller": "Anims/enemy.controller"}}],
                 "children": [rig]},
                {"name": "bloodPos", "transform": {"position": [0, 2.15 * height, 0]}},
                blob_shadow(1.05 * w, 1.05 * w),
            ],
        },
    }


# [SECTION] explosives

def clip(name, length, tracks, loop=False):
    return {"name": name, "length": length, "loop": loop, "tracks": tracks}


def barrel_prefab():
    return {
        "version": 1,
        "materials": {
            "paint": {"shader": "Standard", "color": [0.78, 0.18, 0.14], "texture": "Scene/Textures/barrel.png"},
            "band": {"shader": "Standard", "color": [0.3, 0.3, 0.32]},
            "soot": {"shader": "Standard", "color": [0.1, 0.09, 0.08]},
            "shadow": SHADOW_MATERIAL,
        },
        "root": {
            "name": "barrel_red",
            "layer": "Explosive",
            "components": [
                {"type": "BoxCollider", "properties": {"center": [0, 0.45, 0], "size": [0.6, 0.9, 0.6]}},
                {"type": "Animation", "properties": {"clips": ["Anims/barrel_idle.anim", "Anims/barrel_burnt.anim"],
                                                     "clip": "barrel_idle", "playAutomatically": False}},
            ],
            "children": [
                {"name": "shell", "children": [
                    mesh("drum", "Cylinder", "paint", [0, 0.45, 0], [0.6, 0.45, 0.6]),
                    mesh("band_low", "Cylinder", "band", [0, 0.25, 0], [0.62, 0.03, 0.62]),
                    mesh("band_high", "Cylinder", "band", [0, 0.65, 0], [0.62, 0.03, 0.62]),
                ]},
                dict(mesh("soot", "Cylinder", "soot", [0, 0.46, 0], [0.63, 0.46, 0.63]), active=False),
                blob_shadow(1.3, 1.3),
            ],
        },
    }


def barrel_clips():
    return [
        clip("barrel_idle", 1.6, [track("shell", "eulerAngles", [key(0, [0, 0, 0]), key(0.8, [0, 0, 2]),
                                                                 key(1.6, [0, 0, 0])])], loop=True),
        clip("barrel_burnt", 0.5, [track("shell", "eulerAngles", [key(0, [0, 0, 0]), key(0.5, [0, 0, 14])]),
                                   track("soot", "active", [key(0, True)])]),
    ]


def car_prefab():
    wheels = []
    for i, (x, z) in enumerate([(1.3, 0.85), (1.3, -0.85), (-1.3, 0.85), (-1.3, -0.85)]):
        wheels.append(mesh("wheel_%d" % i, "Cylinder", "tyre", [x, 0.35, z], [0.7, 0.12, 0.7], rot=[90, 0, 0]))
    return {
        "version": 1,
        "materials": {
            "paint": {"shader": "Standard", "color": [0.55, 0.62, 0.7], "texture": "Scene/Textures/car_body.png"},
            # The cabin: the body's paint on its pillars, the image tints the windows.
            "glass": {"shader": "Standard", "color": [0.55, 0.62, 0.7], "texture": "Scene/Textures/car_cabin.png"},
            "tyre": {"shader": "Standard", "color": [0.08, 0.08, 0.08]},
            "lamp": {"shader": "Standard", "color": [1.0, 0.75, 0.2]},
            "soot": {"shader": "Standard", "color": [0.12, 0.1, 0.09]},
            "shadow": SHADOW_MATERIAL,
        },
        "root": {
            "name": "car_sedan",
            "tag": "Car",
            "layer": "Explosive",
            "components": [
                {"type": "BoxCollider", "properties": {"center": [0, 0.75, 0], "size": [4.0, 1.5, 1.8]}},
                {"type": "Animation", "properties": {"clips": ["Anims/car_idle.anim", "Anims/car_burnt.anim"],
                                                     "clip": "car_idle", "playAutomatically": False}},
            ],
            "children": [
                {"name": "shell", "children": [
                    mesh("chassis", "Box", "paint", [0, 0.65, 0], [4.0, 0.6, 1.8]),
                    mesh("cabin", "Box", "glass", [-0.2, 1.2, 0], [2.1, 0.6, 1.6]),
                ] + wheels},
                mesh("lamp", "Sphere", "lamp", [2.0, 0.8, 0.6], [0.18, 0.18, 0.18]),
                dict(mesh("soot", "Box", "soot", [0, 0.95, 0], [4.05, 1.25, 1.85]), active=False),
                {"name": "blastPoint", "transform": {"position": [0, 1.3, 0]},
                 "components": [{"type": "QuickFindScript"}]},
                blob_shadow(5.0, 2.8),
            ],
        },
    }


def car_clips():
    return [
        clip("car_idle", 1.0, [track("lamp", "active", [key(0, True), key(0.5, False)])], loop=True),
        clip("car_burnt", 0.6, [track("shell", "eulerAngles", [key(0, [0, 0, 0]), key(0.6, [6, 0, 3])]),
                                track("lamp", "active", [key(0, False)]),
                                track("soot", "active", [key(0, True)])]),
    ]


def main():
    write("Anims/enemy.controller", enemy_controller())
    for name, (suit, gear, width, height) in ENEMY_KINDS.items():
        write("Enemies/%s.prefab" % name, enemy_prefab(name, suit, gear, width, height))
    write("Enemies/barrel_red.prefab", barrel_prefab())
    write("Enemies/car_sedan.prefab", car_prefab())
    for c in barrel_clips() + car_clips():
        write("Anims/%s.anim" % c["name"], c)


if __name__ == "__main__":
    main()
