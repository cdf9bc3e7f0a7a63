#!/usr/bin/env python3
"""Car builder: the player's cars as templates, each with its own body from the engine's primitive
meshes and its own tuning, and the car catalogue that offers them.

    tools/carbuild.py      # writes content/templates/cars/<Car>.json for every car but the first,
                           # their paint materials, and content/ScriptableObjects/CarList.json

The first car is the hand-made templates/cars/PlayerCar (wheels, sounds, effects, mud scripts); every
other car is a copy of it with the visible model under "Body/Model" replaced and the tuning values set.
Tuning stays inside the ranges of the tuning menu's sliders, so a player can still move every value; a
value outside them stops the build. Cars come into the catalogue at increasing level indexes.
"""
import copy
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
BASE = "templates/cars/PlayerCar"

# The tuning menu's slider ranges for the values a car sets (min, max).
RANGES = {
    "diffGearing": (0, 16), "steerAngle": (0, 100), "steerSpeed": (0.001, 1), "driftIntensity": (0, 3),
    "downforce": (0.5, 10), "mass": (1, 20000), "DefaultMaxSpeed": (1, 128), "wheelMass": (0, 10000),
    "suspensionDistance": (0, 3), "suspensionSpring": (0, 10000), "startDriftSpeed": (0, 200),
    "maxDriftSpeed": (0, 400), "increaseDriftSpeed": (0, 200), "maxDriftRotate": (0, 175),
}


def part(name, shape, material, position, scale, rotation=None):
    o = {"name": name, "layer": 3, "position": position, "scale": scale,
         "components": [{"type": "MeshFilter", "mesh": {"asset": f"meshes/primitives/{shape}"}},
                        {"type": "MeshRenderer", "materials": [{"asset": material}]}]}
    if rotation:
        o["rotation"] = rotation
    return o


def paint(car, name, rgba):
    path = f"materials/car/{car}{name}"
    write(path, {"kind": "asset", "type": "Material", "shader": "Lit",
                 "colors": [{"name": "_BaseColor", "value": rgba}]})
    return path


GLASS, TRIM, HEAD, TAIL = "materials/car/Glass", "materials/car/Trim", "materials/car/Headlight", "materials/car/TailLight"


def lights(front_z, rear_z, y, spread):
    return [part("HeadlightL", "Box", HEAD, [-spread, y, front_z], [0.36, 0.14, 0.06]),
            part("HeadlightR", "Box", HEAD, [spread, y, front_z], [0.36, 0.14, 0.06]),
            part("TailLightL", "Box", TAIL, [-spread, y, rear_z], [0.36, 0.12, 0.06]),
            part("TailLightR", "Box", TAIL, [spread, y, rear_z], [0.36, 0.12, 0.06])]


def pickup_model():
    body, bed = paint("Pickup", "Paint", [0.16, 0.42, 0.86, 1]), paint("Pickup", "Bed", [0.12, 0.14, 0.18, 1])
    return [part("Chassis", "RoundedBox", body, [0, 0.08, 0.1], [1.8, 0.62, 4.0]),
            part("Cab", "RoundedBox", body, [0, 0.62, 0.55], [1.66, 0.62, 1.5]),
            part("Windscreen", "Box", GLASS, [0, 0.66, 1.31], [1.5, 0.42, 0.05]),
            part("SideWindows", "Box", GLASS, [0, 0.7, 0.55], [1.68, 0.34, 1.2]),
            part("Bed", "Box", bed, [0, 0.42, -1.2], [1.6, 0.06, 1.55]),
            part("BedWallL", "Box", body, [-0.82, 0.55, -1.2], [0.1, 0.3, 1.6]),
            part("BedWallR", "Box", body, [0.82, 0.55, -1.2], [0.1, 0.3, 1.6]),
            part("Tailgate", "Box", body, [0, 0.55, -2.0], [1.7, 0.3, 0.1]),
            part("RollBar", "Cylinder", TRIM, [0, 0.95, -0.35], [0.08, 0.8, 0.08], [0, 0, 90]),
            part("Bumper", "RoundedBox", TRIM, [0, -0.12, 2.05], [1.78, 0.24, 0.24]),
            part("RearBumper", "RoundedBox", TRIM, [0, -0.12, -2.05], [1.78, 0.24, 0.24])] + \
        lights(2.1, -2.06, 0.14, 0.56)


def buggy_model():
    body, cage = paint("Buggy", "Paint", [0.98, 0.78, 0.12, 1]), paint("Buggy", "Cage", [0.18, 0.18, 0.2, 1])
    return [part("Tub", "RoundedBox", body, [0, -0.02, 0], [1.4, 0.42, 3.4]),
            part("Nose", "RoundedBox", body, [0, 0.08, 1.55], [1.2, 0.34, 0.8], [-12, 0, 0]),
            part("Seat", "RoundedBox", cage, [0, 0.34, -0.3], [0.9, 0.5, 0.7]),
            part("CagePostFL", "Cylinder", cage, [-0.6, 0.62, 0.35], [0.07, 0.9, 0.07]),
            part("CagePostFR", "Cylinder", cage, [0.6, 0.62, 0.35], [0.07, 0.9, 0.07]),
            part("CagePostRL", "Cylinder", cage, [-0.6, 0.62, -0.9], [0.07, 0.9, 0.07]),
            part("CagePostRR", "Cylinder", cage, [0.6, 0.62, -0.9], [0.07, 0.9, 0.07]),
            part("CageTopF", "Cylinder", cage, [0, 1.07, 0.35], [0.07, 0.6, 0.07], [0, 0, 90]),
            part("CageTopR", "Cylinder", cage, [0, 1.07, -0.9], [0.07, 0.6, 0.07], [0, 0, 90]),
            part("CageRoofL", "Cylinder", cage, [-0.6, 1.07, -0.28], [0.07, 0.62, 0.07], [90, 0, 0]),
            part("CageRoofR", "Cylinder", cage, [0.6, 1.07, -0.28], [0.07, 0.62, 0.07], [90, 0, 0]),
            part("Engine", "Box", TRIM, [0, 0.3, -1.45], [0.9, 0.4, 0.6]),
            part("SpareWheel", "Cylinder", "materials/car/Tyre", [0, 0.72, -1.45], [0.6, 0.22, 0.6], [90, 0, 0]),
            part("Bumper", "RoundedBox", TRIM, [0, -0.12, 1.9], [1.5, 0.18, 0.18])] + \
        lights(1.95, -1.76, 0.1, 0.46)


def muscle_model():
    body, stripe = paint("Muscle", "Paint", [0.1, 0.55, 0.34, 1]), paint("Muscle", "Stripe", [0.96, 0.96, 0.92, 1])
    return [part("Chassis", "RoundedBox", body, [0, 0.0, 0], [1.84, 0.5, 4.2]),
            part("Hood", "RoundedBox", body, [0, 0.22, 1.15], [1.7, 0.2, 1.7]),
            part("Scoop", "RoundedBox", TRIM, [0, 0.38, 1.1], [0.6, 0.16, 0.8]),
            part("StripeL", "Box", stripe, [-0.22, 0.27, 0.1], [0.16, 0.5, 4.0]),
            part("StripeR", "Box", stripe, [0.22, 0.27, 0.1], [0.16, 0.5, 4.0]),
            part("Cabin", "RoundedBox", GLASS, [0, 0.48, -0.45], [1.46, 0.46, 1.7]),
            part("Roof", "RoundedBox", body, [0, 0.7, -0.55], [1.5, 0.1, 1.3]),
            part("Bumper", "RoundedBox", TRIM, [0, -0.14, 2.1], [1.8, 0.2, 0.2]),
            part("RearBumper", "RoundedBox", TRIM, [0, -0.14, -2.1], [1.8, 0.2, 0.2]),
            part("DuckTail", "RoundedBox", body, [0, 0.3, -1.98], [1.76, 0.12, 0.34], [8, 0, 0])] + \
        lights(2.12, -2.12, 0.08, 0.6)


# Name, introduction level index, model, tuning (car: WheelVehicle and Rigidbody; wheels: every wheel
# collider; player: PlayerController).
CARS = [
    ("Pickup", 4, pickup_model,
     {"car": {"mass": 190, "diffGearing": 9, "steerAngle": 28, "steerSpeed": 0.18, "driftIntensity": 0.8,
              "downforce": 1.4},
      "wheels": {"suspensionDistance": 0.26, "wheelMass": 8},
      "player": {"DefaultMaxSpeed": 63, "startDriftSpeed": 12, "maxDriftSpeed": 110, "increaseDriftSpeed": 18,
                 "maxDriftRotate": 55}}),
    ("Buggy", 9, buggy_model,
     {"car": {"mass": 125, "diffGearing": 8, "steerAngle": 33, "steerSpeed": 0.24, "driftIntensity": 1.25,
              "downforce": 1.2},
      "wheels": {"suspensionDistance": 0.3, "wheelMass": 5},
      "player": {"DefaultMaxSpeed": 67, "startDriftSpeed": 8, "maxDriftSpeed": 140, "increaseDriftSpeed": 24,
                 "maxDriftRotate": 75}}),
    ("Muscle", 14, muscle_model,
     {"car": {"mass": 170, "diffGearing": 10, "steerAngle": 29, "steerSpeed": 0.22, "driftIntensity": 1.1,
              "downforce": 1.6},
      "wheels": {"suspensionDistance": 0.18, "wheelMass": 7},
      "player": {"DefaultMaxSpeed": 70, "startDriftSpeed": 10, "maxDriftSpeed": 150, "increaseDriftSpeed": 22,
                 "maxDriftRotate": 68}}),
]


def write(path, doc):
    full = os.path.join(ROOT, path + ".json")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def in_range(car, key, value):
    lo, hi = RANGES[key]
    if not lo <= value <= hi:
        raise SystemExit(f"{car}: {key} {value} is outside the tuning menu's range {lo}..{hi}")


def find(obj, path):
    for name in path:
        obj = next(c for c in obj["children"] if c["name"] == name)
    return obj


def tuned(name, model, tuning):
    doc = copy.deepcopy(json.load(open(os.path.join(ROOT, BASE + ".json"))))
    root = doc["object"]
    find(root, ["Body", "Model"])["children"] = model()
    comps = {c["type"]: c for c in root["components"]}
    for key, value in tuning["car"].items():
        in_range(name, key, value)
        (comps["Rigidbody"] if key == "mass" else comps["WheelVehicle"])[key] = value
    for key, value in tuning["player"].items():
        in_range(name, key, value)
        comps["PlayerController"][key] = value
    for wheel in find(root, ["Wheels"])["children"]:
        collider = next(c for c in wheel["components"] if c["type"] == "WheelCollider")
        for key, value in tuning["wheels"].items():
            in_range(name, key, value)
            collider["mass" if key == "wheelMass" else key] = value
    return doc


def main():
    entries = [{"carName": "Roadster", "carPrefab": {"template": BASE}, "introductionLevelIndex": 0}]
    last = 0
    for name, level, model, tuning in CARS:
        if level <= last:
            raise SystemExit(f"{name}: cars come in at increasing levels ({level} after {last})")
        last = level
        write(f"templates/cars/{name}", tuned(name, model, tuning))
        entries.append({"carName": name, "carPrefab": {"template": f"templates/cars/{name}"},
                        "introductionLevelIndex": level})
    write("ScriptableObjects/CarList", {"kind": "asset", "type": "CarList", "carDates": entries})
    print(", ".join(f"{e['carName']} from level {e['introductionLevelIndex'] + 1}" for e in entries))


if __name__ == "__main__":
    main()
