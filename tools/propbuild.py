#!/usr/bin/env python3
"""Roadside prop builder: the themes' scenery as templates built from the engine's primitive meshes.

    tools/propbuild.py     # writes content/templates/props/*.json and content/materials/props/*.json

Sea: palms on sand islands and buoys; Forest: pines and logs; Desert: cacti and rocks; and the bridge
pillar. The themes' landmarks, seen further out: ships and circling shark fins on the sea, railway
track, telegraph poles and a train going round its line in the forest, mesas in the desert. Props are looks only (no colliders): the level builder puts them on the ground or the water
beside the road, where the car never drives, so they cost the physics nothing. Each template's origin
is the point that rests on the ground or floats on the water.
"""
import json
import math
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
    landmarks()
    print("props: Palm, Buoy, Pine, Log, Cactus, Rock, BridgePillar, Ship, SharkFins, RailTrack, TelegraphPole, "
          "Train, Mesa")


# The distant train runs round a circle of this radius; the level builder lays the track on it.
TRAIN_RADIUS = 80.0
RAIL_PIECE = 16.0  # metres of track per RailTrack piece (a sleeper every 4 m)
RAIL_HEIGHT = 4.0  # the embankment: the ground lies 4 m below the road


def landmarks():
    hull, deck, funnel = material("ShipHull", [0.12, 0.2, 0.45, 1]), material("ShipDeck", [0.96, 0.96, 0.97, 1]), \
        material("ShipFunnel", [0.86, 0.2, 0.12, 1])
    window, fin = material("ShipWindow", [0.2, 0.3, 0.4, 1]), material("SharkFin", [0.36, 0.4, 0.47, 1])
    ballast, rail, sleeper = material("Ballast", [0.45, 0.42, 0.4, 1]), material("RailSteel", [0.6, 0.6, 0.64, 1]), \
        material("Sleeper", [0.36, 0.24, 0.14, 1])
    engine, wagon, roof = material("TrainEngine", [0.78, 0.14, 0.1, 1]), material("TrainWagon", [0.16, 0.36, 0.22, 1]), \
        material("TrainRoof", [0.22, 0.22, 0.24, 1])
    earth = material("Embankment", [0.42, 0.36, 0.26, 1])
    mesa, band, cap = material("MesaRock", [0.78, 0.44, 0.26, 1]), material("MesaBand", [0.88, 0.6, 0.38, 1]), \
        material("MesaCap", [0.66, 0.36, 0.22, 1])

    # A liner lying at anchor, 70 m long and 20 m high over the water; its origin floats on the water.
    prop("Ship", [part("Hull", "RoundedBox", hull, [0, 2.5, 0], [14, 7, 70]),
                  part("Deck", "Box", deck, [0, 7.5, -4], [12, 4, 50]),
                  part("Windows", "Box", window, [0, 7.8, -4], [12.1, 0.8, 48]),
                  part("UpperDeck", "Box", deck, [0, 11, -2], [10, 3, 34]),
                  part("UpperWindows", "Box", window, [0, 11.2, -2], [10.1, 0.7, 32]),
                  part("Bridge", "Box", deck, [0, 13.6, 11], [9, 2.2, 7]),
                  part("Funnel", "Cylinder", funnel, [0, 16, -9], [3.6, 6, 3.6]),
                  part("Funnel2", "Cylinder", funnel, [0, 15.5, -18], [3.2, 5, 3.2])])
    # Two fins going round a circle just under the water's surface (the level builder puts the origin on
    # the water): the pivot turns a little each frame.
    prop("SharkFins", [{"name": "Pivot", "position": [0, 0, 0],
                        "components": [{"type": "Helicopter", "euler": [0, 1.1, 0]}],
                        "children": [part("FinA", "Cone", fin, [5, 0.8, 0], [0.35, 2.2, 1.7]),
                                     part("FinB", "Cone", fin, [-5, 0.6, 1.5], [0.3, 1.7, 1.4])]}])
    # One piece of track along its local z, RAIL_PIECE long, on an embankment that lifts it RAIL_HEIGHT
    # from the ground, to about the road's height, so that it is seen above the verge.
    top = RAIL_HEIGHT
    prop("RailTrack", [part("Bank", "Box", earth, [0, top / 2 - 0.15, 0], [6.5, top - 0.3, RAIL_PIECE + 0.1]),
                       part("Bed", "Box", ballast, [0, top - 0.15, 0], [3.8, 0.3, RAIL_PIECE + 0.1])] +
         [part(f"Sleeper{i}", "Box", sleeper, [0, top + 0.03, -RAIL_PIECE / 2 + 2 + i * 4], [2.8, 0.12, 0.45])
          for i in range(int(RAIL_PIECE / 4))] +
         [part("RailL", "Box", rail, [-0.75, top + 0.15, 0], [0.12, 0.16, RAIL_PIECE + 0.1]),
          part("RailR", "Box", rail, [0.75, top + 0.15, 0], [0.12, 0.16, RAIL_PIECE + 0.1])])
    # Stands on the embankment's shoulder, its foot RAIL_HEIGHT up like the track's.
    prop("TelegraphPole", [part("Pole", "Cylinder", sleeper, [0, top + 3.5, 0], [0.25, 7, 0.25]),
                           part("Arm", "Box", sleeper, [0, top + 6.6, 0], [2.2, 0.15, 0.15]),
                           part("InsulatorL", "Sphere", deck, [-0.9, top + 6.8, 0], [0.18, 0.22, 0.18]),
                           part("InsulatorR", "Sphere", deck, [0.9, top + 6.8, 0], [0.18, 0.22, 0.18])])
    # An engine and six wagons on the circle of TRAIN_RADIUS round the pivot, which turns a little each
    # frame (about 13 m/s at 60 frames a second).
    cars = []
    for i in range(7):
        a = -i * 13.5 / TRAIN_RADIUS  # radians behind the engine along the line
        x, z = math.cos(a) * TRAIN_RADIUS, math.sin(a) * TRAIN_RADIUS
        yaw = -math.degrees(a)
        look = engine if i == 0 else wagon
        body = [part("Body", "RoundedBox", look, [0, 2.2, 0], [2.8, 3.0, 12]),
                part("Roof", "Box", roof, [0, 3.8, 0], [2.6, 0.3, 11.6])]
        if i == 0:
            body.append(part("Cab", "Box", look, [0, 4.2, -3.5], [2.6, 1.6, 3.5]))
        cars.append({"name": f"Car{i}", "position": [round(x, 3), top + 0.25, round(z, 3)], "rotation": [0, round(yaw, 3), 0],
                     "children": body})
    prop("Train", [{"name": "Line", "components": [{"type": "Helicopter", "euler": [0, -0.16, 0]}],
                    "children": cars}])
    # A flat-topped hill of layered rock, about 40 m across and 26 m high.
    prop("Mesa", [part("Base", "Cylinder", mesa, [0, 7, 0], [46, 14, 38]),
                  part("Band", "Cylinder", band, [0, 15, 0], [40, 3, 33]),
                  part("Top", "Cylinder", mesa, [0, 20, 0], [36, 8, 29]),
                  part("Cap", "Cylinder", cap, [0, 24.5, 0], [37, 1.2, 30])])


if __name__ == "__main__":
    main()
