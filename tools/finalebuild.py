#!/usr/bin/env python3
"""Finale builder: the landing area behind every level's final ramp, as one template.

    tools/finalebuild.py      # writes content/templates/finale/ScorePadRow.json, BonusFinishRow.json
                              # and PlaneRow.json
                              # and the digit meshes content/meshes/digits/0..9.json

The row's frame starts at the foot of the final ramp's lip and runs along +Z: solid ground with walls,
the score-pad activator (an arch the car flies through), the finish particle for cars that land short,
two confetti cannons, and the score pads (hidden until the activator shows them), each a coloured tile
showing its value in seven-segment digits. Pad values and sizes are the constants below.

Bonus levels show no score pads (their score is the coins they collected, tripled), so their landing
area, BonusFinishRow, ends in a finish strip instead: one pad worth 0 over the whole pad area, always
shown, which keeps the score as it is and stops the car.

Police levels end in the plane, which picks the car up over the landing area: their PlaneRow is the
ground and the walls only, with no arch (the chase camera follows the car up to the plane through
where it would stand, and its banner would cover the plane) and no pads (the car never lands).
"""
import json
import os
import re

VALUES = [10, 25, 50, 75, 100, 150, 200, 300, 400, 500]
WIDTH = 20.0         # inside the walls
FIRST_PAD = 10.0     # where the first pad starts
PAD_LENGTH = 7.0
RUN_OFF = 6.0        # the last pad reaches on to the end wall
LENGTH = FIRST_PAD + PAD_LENGTH * len(VALUES) + RUN_OFF

# Seven segments in a 1 x 1.6 cell (x right, z up the glyph), as (x0, z0, x1, z1) rectangles.
T = 0.2
SEGMENTS = {
    "a": (-0.5, 0.8 - T, 0.5, 0.8), "d": (-0.5, -0.8, 0.5, -0.8 + T), "g": (-0.5, -T / 2, 0.5, T / 2),
    "f": (-0.5, 0.0, -0.5 + T, 0.8), "b": (0.5 - T, 0.0, 0.5, 0.8),
    "e": (-0.5, -0.8, -0.5 + T, 0.0), "c": (0.5 - T, -0.8, 0.5, 0.0),
}
DIGITS = {"0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd", "6": "afgedc",
          "7": "abc", "8": "abcdefg", "9": "abcdfg"}


def digit_mesh(d):
    verts, uvs, tris = [], [], []
    for s in DIGITS[d]:
        x0, z0, x1, z1 = SEGMENTS[s]
        a = len(verts)
        verts += [[x0, 0, z0], [x1, 0, z0], [x0, 0, z1], [x1, 0, z1]]
        uvs += [[x0 + 0.5, z0 / 1.6 + 0.5], [x1 + 0.5, z0 / 1.6 + 0.5], [x0 + 0.5, z1 / 1.6 + 0.5],
                [x1 + 0.5, z1 / 1.6 + 0.5]]
        tris += [a, a + 2, a + 1, a + 1, a + 2, a + 3]  # counter-clockwise seen from above: faces up
    r = lambda v: [round(c, 3) for c in v]
    return {"kind": "asset", "type": "Mesh", "vertices": [r(v) for v in verts], "uv": [r(v) for v in uvs],
            "triangles": tris}


def shape(name, mesh, material, pos, scale, rot=None, layer=2):
    o = {"name": name, "layer": layer, "position": [round(c, 3) for c in pos]}
    if rot:
        o["rotation"] = list(rot)
    o["scale"] = [round(c, 3) for c in scale]
    o["components"] = [{"type": "MeshFilter", "mesh": {"asset": mesh}},
                       {"type": "MeshRenderer", "materials": [{"asset": f"materials/{material}"}]}]
    return o


def box(name, material, pos, scale, layer=2):
    return shape(name, "meshes/primitives/Box", material, pos, scale, layer=layer)


def pad(k, value):
    length = PAD_LENGTH + (RUN_OFF if k == len(VALUES) - 1 else 0)
    z = FIRST_PAD + PAD_LENGTH * k + length / 2
    text = str(value)
    size, gap = 2.4, 0.4
    span = len(text) * size + (len(text) - 1) * gap
    digits = []
    for i, ch in enumerate(text):
        x = -span / 2 + size / 2 + i * (size + gap)
        digits.append(shape(f"Digit{i}", f"meshes/digits/{ch}", "finale/Digits", (x, 0.08, 0), (size, 1, size)))
    return {"name": f"ScorePad_{value}", "layer": 2, "position": [0, 0, round(z, 3)],
            "components": [{"type": "BoxCollider", "isTrigger": True, "center": [0, 0.8, 0],
                            "size": [WIDTH - 1, 1.6, length]},
                           {"type": "ScorePad", "score": value}],
            "children": [box("Tile", f"finale/Pad{k}", (0, 0.03, 0), (WIDTH - 1.2, 0.06, length - 0.3))] + digits}


def confetti(name, x, yaw, seed):
    return {"name": name, "position": [x, 0.5, FIRST_PAD + 4], "rotation": [-65, yaw, 0],
            "components": [{"type": "ParticleSystem", "playOnCreate": False, "looping": False, "duration": 1.5,
                            "startLifetime": 2.5, "startSpeed": 14, "startSize": 0.35,
                            "startColor": [1, 0.85, 0.2, 1], "gravityModifier": 0.3, "shapeAngle": 25,
                            "emissionRateOverTime": 60, "bursts": [{"time": 0, "count": 40, "cycles": 1,
                                                                    "repeatInterval": 0.01}],
                            "randomSeed": seed}]}


def finish_strip():
    length = PAD_LENGTH * len(VALUES) + RUN_OFF
    return {"name": "FinishStrip", "layer": 2, "position": [0, 0, round(FIRST_PAD + length / 2, 3)],
            "components": [{"type": "BoxCollider", "isTrigger": True, "center": [0, 0.8, 0],
                            "size": [WIDTH - 1, 1.6, length]},
                           {"type": "ScorePad", "score": 0}],
            "children": [box("Tile", "finale/Pad0", (0, 0.03, 0), (WIDTH - 1.2, 0.06, length - 0.3))]}


def row(row_name="ScorePadRow", bonus=False, plane=False):
    half = WIDTH / 2
    ground = {"name": "Ground", "tag": "Road", "layer": 0,
              "components": [{"type": "BoxCollider", "center": [0, -1, LENGTH / 2], "size": [WIDTH + 1, 2, LENGTH]}],
              "children": [box("Model", "finale/Ground", (0, -1, LENGTH / 2), (WIDTH + 1, 2, LENGTH), layer=0)]}
    walls = []
    for name, pos, size in (("WallL", (-half - 0.25, 0.6, LENGTH / 2), (0.5, 1.2, LENGTH)),
                            ("WallR", (half + 0.25, 0.6, LENGTH / 2), (0.5, 1.2, LENGTH)),
                            ("WallEnd", (0, 1.5, LENGTH + 0.5), (WIDTH + 1, 3, 1))):
        walls.append({"name": name, "tag": "GuardRail", "layer": 0, "position": list(pos),
                      "components": [{"type": "BoxCollider", "size": list(size)}],
                      "children": [box("Model", "finale/Wall", (0, 0, 0), size, layer=0)]})
    activator = {"name": "ScorePadActivator", "layer": 2, "position": [0, 0, 3],
                 "components": [{"type": "BoxCollider", "isTrigger": True, "center": [0, 8, 0],
                                 "size": [WIDTH, 16, 4]},
                                {"type": "ScorePadActivator", "scorePad": {"object": f"{row_name}/ScorePads"},
                                 "finalConfetti": [{"object": f"{row_name}/ConfettiL"},
                                                   {"object": f"{row_name}/ConfettiR"}]}],
                 "children": [box("PostL", "finale/ArchRed", (-half, 7, 0), (0.8, 14, 0.8)),
                              box("PostR", "finale/ArchRed", (half, 7, 0), (0.8, 14, 0.8)),
                              box("Banner", "finale/ArchBanner", (0, 14.5, 0), (WIDTH + 1, 1.6, 0.4))]}
    finish = {"name": "FinishParticle", "layer": 2, "position": [0, 0, FIRST_PAD / 2],
              "components": [{"type": "BoxCollider", "isTrigger": True, "center": [0, 0.8, 0],
                              "size": [WIDTH, 1.6, FIRST_PAD - 2]},
                             {"type": "FinishParticle"}],
              "children": [shape("ConeL", "meshes/primitives/Cone", "finale/ArchRed", (-half + 0.6, 0.5, 0),
                                 (0.8, 1, 0.8)),
                           shape("ConeR", "meshes/primitives/Cone", "finale/ArchRed", (half - 0.6, 0.5, 0),
                                 (0.8, 1, 0.8))]}
    if plane:
        return {"name": row_name, "children": [ground] + walls}
    pads = {"name": "ScorePads", "active": False, "children": [pad(k, v) for k, v in enumerate(VALUES)]}
    if bonus:
        del activator["components"][1]["scorePad"]
        pads = finish_strip()
    return {"name": row_name, "children": [ground] + walls + [activator, finish, pads,
                                                                   confetti("ConfettiL", -half + 1, 20, 71),
                                                                   confetti("ConfettiR", half - 1, -20, 72)]}


def compact(text):
    # Lists of plain numbers on one line.
    return re.sub(r"\[\s*([-0-9.eE,\s]+?)\s*\]",
                  lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", text)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
    os.makedirs(os.path.join(root, "meshes", "digits"), exist_ok=True)
    for d in DIGITS:
        with open(os.path.join(root, "meshes", "digits", f"{d}.json"), "w") as f:
            f.write(json.dumps(digit_mesh(d), separators=(",", ":")) + "\n")
    for name, bonus, plane in (("ScorePadRow", False, False), ("BonusFinishRow", True, False),
                               ("PlaneRow", False, True)):
        path = os.path.join(root, "templates", "finale", f"{name}.json")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(compact(json.dumps({"kind": "template", "object": row(name, bonus, plane)}, indent=2)) + "\n")
    print(f"ScorePadRow: {len(VALUES)} pads, {LENGTH:.0f} m long")


if __name__ == "__main__":
    main()
