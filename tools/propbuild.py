#!/usr/bin/env python3
"""Roadside prop builder: the themes' scenery as templates built from the engine's primitive meshes.

    tools/propbuild.py     # writes content/templates/props/*.json and content/materials/props/*.json

Sea: palms on sand islands and buoys; Forest: pines and logs; Desert: cacti and rocks; and the bridge
pillar. Props are looks only (no colliders): the level builder puts them on the ground or the water
beside the road, where the car never drives, so they cost the physics nothing. Each template's origin
is the point that rests on the ground or floats on the water.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")


def write(path, doc):
    full = os.path.join(ROOT, path + ".json")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def material(name, rgba):
    path = f"materials/props/{name}"
    write(path, {"kind": "asset", "type": "Material", "shader": "Lit", "colors": [{"name": "_BaseColor", "value": rgba}]})
    return path


def part(name, shape, mat, position, scale, rotation=None):
    o = {"name": name, "position": position, "scale": scale,
         "components": [{"type": "MeshFilter", "mesh": {"asset": f"meshes/primitives/{shape}"}},
                        {"type": "MeshRenderer", "materials": [{"asset": mat}]}]}
    if rotation:
        o["rotation"] = rotation
    return o


def prop(name, parts):
    write(f"templates/props/{name}", {"kind": "template", "object": {"name": name, "children": parts}})


def main():
    sand, trunk, leaf = material("Sand", [0.96, 0.86, 0.6, 1]), material("PalmTrunk", [0.55, 0.4, 0.24, 1]), \
        material("PalmLeaf", [0.22, 0.68, 0.3, 1])
    red, white = material("BuoyRed", [0.92, 0.2, 0.16, 1]), material("BuoyWhite", [0.96, 0.96, 0.94, 1])
    pine, bark, log_end = material("PineNeedles", [0.12, 0.42, 0.22, 1]), material("Bark", [0.42, 0.28, 0.16, 1]), \
        material("LogEnd", [0.8, 0.64, 0.42, 1])
    cactus, rock, flower = material("Cactus", [0.3, 0.6, 0.3, 1]), material("Rock", [0.66, 0.5, 0.38, 1]), \
        material("CactusFlower", [0.95, 0.45, 0.6, 1])
    concrete = material("Concrete", [0.7, 0.7, 0.72, 1])

    fronds = [part(f"Frond{i}", "RoundedBox", leaf, [0.0, 5.4, 0.0], [0.5, 0.12, 3.2], [-20, i * 60, 0])
              for i in range(6)]
    prop("Palm", [part("Island", "Cylinder", sand, [0, 0.1, 0], [4.2, 0.4, 4.2]),
                  part("Trunk", "Cylinder", trunk, [0.2, 2.8, 0], [0.45, 5.4, 0.45], [0, 0, -4])] + fronds +
         [part("Coconuts", "Sphere", trunk, [0.35, 5.2, 0], [0.6, 0.5, 0.6])])
    prop("Buoy", [part("Float", "Sphere", red, [0, 0.2, 0], [1.2, 1.0, 1.2]),
                  part("Band", "Cylinder", white, [0, 0.5, 0], [1.0, 0.25, 1.0]),
                  part("Mast", "Cylinder", red, [0, 1.3, 0], [0.16, 1.4, 0.16]),
                  part("Light", "Sphere", white, [0, 2.05, 0], [0.3, 0.3, 0.3])])
    prop("Pine", [part("Trunk", "Cylinder", bark, [0, 1.5, 0], [0.6, 3.0, 0.6]),
                  part("Lower", "Cone", pine, [0, 3.6, 0], [4.2, 3.6, 4.2]),
                  part("Middle", "Cone", pine, [0, 5.6, 0], [3.2, 3.0, 3.2]),
                  part("Top", "Cone", pine, [0, 7.4, 0], [2.0, 2.4, 2.0])])
    prop("Log", [part("Log", "Cylinder", bark, [0, 0.4, 0], [0.8, 4.0, 0.8], [0, 0, 90]),
                 part("EndA", "Cylinder", log_end, [2.0, 0.4, 0], [0.7, 0.04, 0.7], [0, 0, 90]),
                 part("EndB", "Cylinder", log_end, [-2.0, 0.4, 0], [0.7, 0.04, 0.7], [0, 0, 90]),
                 part("Stump", "Cylinder", bark, [1.4, 0.35, 1.2], [0.9, 0.7, 0.9])])
    prop("Cactus", [part("Stem", "Capsule", cactus, [0, 2.0, 0], [0.8, 4.0, 0.8]),
                    part("ArmL", "Capsule", cactus, [-0.8, 2.2, 0], [0.5, 1.6, 0.5], [0, 0, 60]),
                    part("ArmLUp", "Capsule", cactus, [-1.25, 2.9, 0], [0.45, 1.3, 0.45]),
                    part("ArmR", "Capsule", cactus, [0.75, 1.6, 0], [0.45, 1.4, 0.45], [0, 0, -60]),
                    part("ArmRUp", "Capsule", cactus, [1.15, 2.2, 0], [0.4, 1.1, 0.4]),
                    part("Flower", "Sphere", flower, [0, 4.05, 0], [0.35, 0.25, 0.35])])
    prop("Rock", [part("Boulder", "Sphere", rock, [0, 0.6, 0], [3.0, 1.8, 2.4], [0, 25, 8]),
                  part("Pebble", "Sphere", rock, [1.7, 0.3, 0.8], [1.2, 0.8, 1.0], [0, 60, 0]),
                  part("Chip", "Sphere", rock, [-1.4, 0.25, -0.6], [0.8, 0.5, 0.9])])
    # One metre high from its foot: the level builder stretches it from the water to the deck.
    prop("BridgePillar", [part("Pillar", "Cylinder", concrete, [0, 0.5, 0], [1.4, 1.0, 1.4])])
    print("props: Palm, Buoy, Pine, Log, Cactus, Rock, BridgePillar")


if __name__ == "__main__":
    main()
