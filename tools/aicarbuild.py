#!/usr/bin/env python3
"""AI car builder: the computer-driven cars as templates built from the engine's primitive meshes.

    tools/aicarbuild.py     # writes content/templates/cars/ai/{RaceCar,TrafficCar,SpawnedTrafficCar,Ambulance,PoliceCar}.json
                            # and the small effects they spawn (content/templates/cars/effects/)

Every car is a root with its rigid body, driver, route follower and AI controller (driver and follower
switched off: a parked car waits for an activation trigger; on in the spawned traffic car), a body collider as a direct child on the
car's layer (20 for race cars, whose layer the level manager's aiRaceCar marks; 21 for traffic), and the
visible body turned 180 degrees about its vertical axis, which the drift look turns further. Race cars
have no friction and a drag of 1, so their velocity settles at the driven speed; traffic cars are moved
at exactly that speed.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
RACE_LAYER, TRAFFIC_LAYER = 20, 21
PLAYER_LAYER, RAIL_LAYER = 3, 8


def mesh(name, shape, material, position, scale, rotation=None, layer=0):
    o = {"name": name, "layer": layer, "position": position, "scale": scale,
         "components": [{"type": "MeshFilter", "mesh": {"asset": f"meshes/primitives/{shape}"}},
                        {"type": "MeshRenderer", "materials": [{"asset": material}]}]}
    if rotation:
        o["rotation"] = rotation
    return o


def material(name, rgba):
    path = f"materials/cars/{name}"
    write(path, {"kind": "asset", "type": "Material", "shader": "Lit",
                 "colors": [{"name": "_BaseColor", "value": rgba}]})
    return path


def sound(name, clip, loop=False, volume=1.0):
    return {"name": name, "components": [{"type": "AudioSource", "clip": {"asset": clip}, "loop": loop,
                                          "playOnCreate": False, "volume": volume}]}


def particle(name, position, color, rate=30, looping=True, play=False):
    return {"name": name, "position": position,
            "components": [{"type": "ParticleSystem", "playOnCreate": play, "looping": looping,
                            "startLifetime": 1.0, "startSpeed": 1.5, "startSize": 0.6, "startColor": color,
                            "emissionRateOverTime": rate, "randomSeed": 11}]}


def burst(name, color, count, speed, size):
    """A one-shot effect template that removes itself when done."""
    write(f"templates/cars/effects/{name}", {"kind": "template", "object": {"name": name, "components": [
        {"type": "ParticleSystem", "playOnCreate": True, "looping": False, "duration": 0.3, "startLifetime": 0.8,
         "startSpeed": speed, "startSize": size, "startColor": color, "shapeAngle": 60,
         "emissionRateOverTime": 0, "bursts": [{"time": 0, "count": count, "cycles": 1, "repeatInterval": 0.01}],
         "stopAction": "Destroy", "randomSeed": 21}]}})
    return {"template": f"templates/cars/effects/{name}"}


def body(name, paint, layer):
    """The visible car, modelled facing -z (the root turns it round)."""
    glass = material("Glass", [0.15, 0.2, 0.25, 1])
    tyre = material("Tyre", [0.08, 0.08, 0.08, 1])
    parts = [mesh("Chassis", "RoundedBox", paint, [0, 0.55, 0], [1.8, 0.55, 4.0], layer=layer),
             mesh("Cabin", "RoundedBox", glass, [0, 1.05, 0.3], [1.5, 0.5, 2.0], layer=layer)]
    for wname, x, z in (("WheelFL", -0.8, -1.3), ("WheelFR", 0.8, -1.3), ("WheelRL", -0.8, 1.3),
                        ("WheelRR", 0.8, 1.3)):
        parts.append(mesh(wname, "Cylinder", tyre, [x, 0.32, z], [0.64, 0.25, 0.64], [0, 0, 90], layer))
    return {"name": "Body", "layer": layer, "rotation": [0, 180, 0], "children": parts}


def beacons(name, layer, colors):
    """Two lights on the roof that the controller spins."""
    lights = []
    for i, (x, rgba) in enumerate(zip((-0.35, 0.35), colors)):
        lights.append(mesh(f"Beacon{i}", "Box", material(f"{name}Beacon{i}", rgba), [x, 1.4, 0.2],
                           [0.3, 0.15, 0.3], layer=layer))
    return lights


def car(name, layer, paint, ai, drag, extra_children=(), trails=False, driving=False):
    paint_path = material(name, paint)
    name_path = lambda p: {"object": f"{name}/{p}"}
    children = [
        {"name": "Collider", "layer": layer, "components": [
            {"type": "SphereCollider", "center": [0, 0.8, z], "radius": 0.8,
             "material": {"asset": "materials/physics/AICarBody"}} for z in (-1.15, 1.15)]},
        body(name, paint_path, layer),
        {"name": "Sounds", "children": [sound("Crash", "sounds/fx/car_crash"),
                                        sound("Splash", "sounds/fx/water_splash"),
                                        sound("Explosion", "sounds/fx/explosion")]},
        particle("TireSmokeL", [-0.8, 0.1, -1.4], [0.9, 0.9, 0.9, 0.7]),
        particle("TireSmokeR", [0.8, 0.1, -1.4], [0.9, 0.9, 0.9, 0.7]),
    ]
    if trails:
        for side, x in (("L", -0.8), ("R", 0.8)):
            children.append({"name": f"Trail{side}", "position": [x, 0.05, -1.3], "components": [
                {"type": "TrailEmitter", "isAI": True, "body": name_path("Body"), "width": 0.25, "decayTime": 2}]})
    children += list(extra_children)
    controller = {"type": "AIController", "notSpawnOn": [PLAYER_LAYER, RACE_LAYER, TRAFFIC_LAYER],
                  "soundMask": [RAIL_LAYER, RACE_LAYER, TRAFFIC_LAYER],
                  "splashEffect": burst("Splash", [0.7, 0.85, 1, 0.9], 30, 6, 1.0),
                  "explosionEffect": burst("Explosion", [1, 0.55, 0.1, 1], 40, 8, 1.2),
                  "spark": burst("Spark", [1, 0.85, 0.3, 1], 12, 5, 0.15),
                  "crashSound": name_path("Sounds/Crash"), "splashSound": name_path("Sounds/Splash"),
                  "explosionSound": name_path("Sounds/Explosion"), "bodyTransform": name_path("Body"),
                  "tireSmokes": [name_path("TireSmokeL"), name_path("TireSmokeR")]}
    controller.update(ai)
    root = {"name": name, "layer": layer, "components": [
        {"type": "Rigidbody", "mass": 120, "drag": drag, "angularDrag": 2},
        {"type": "CarDriver", "enabled": driving},
        {"type": "CarDriverAI", "enabled": driving},
        controller,
        {"type": "AudioSource", "clip": {"asset": "sounds/car/tire_squeal"}, "playOnCreate": False},
    ], "children": children}
    write(f"templates/cars/ai/{name}", {"kind": "template", "object": root})


def emergency(name, layer, paint, beacon_colors, ai, drag, trails=False):
    """A car with beacons, a siren and, for ambulances, front lights that blink at the oncoming player."""
    light = material(f"{name}Headlight", [1, 1, 0.85, 1])
    extra = beacons(name, layer, beacon_colors)
    extra.append(sound("Siren", "sounds/fx/siren", loop=True, volume=0.8))
    fronts = []
    if ai.get("ambulance"):
        for i, x in enumerate((-0.6, 0.6)):
            extra.append({"name": f"FrontLight{i}", "position": [x, 0.6, 2.02],
                          "components": [{"type": "SpriteRenderer", "color": [1, 1, 0.9, 0]}]})
            fronts.append({"object": f"{name}/FrontLight{i}"})
        extra.append({"name": "FakeLights", "active": False,
                      "children": [mesh("Glow", "Quad", light, [0, 0.6, 2.05], [1.6, 0.3, 1])]})
        ai = dict(ai, frontLights=fronts, fakeLights={"object": f"{name}/FakeLights"})
    ai = dict(ai, siren={"object": f"{name}/Siren"},
              backLights=[{"object": f"{name}/Beacon{i}"} for i in range(2)])
    car(name, layer, paint, ai, drag, extra, trails)


def write(path, doc):
    f = os.path.join(ROOT, path + ".json")
    os.makedirs(os.path.dirname(f), exist_ok=True)
    with open(f, "w") as out:
        json.dump(doc, out, indent=1)
        out.write("\n")


def main():
    write("materials/physics/AICarBody", {"kind": "asset", "type": "PhysicsMaterial", "friction": 0,
                                          "bounciness": 0, "frictionCombine": "Minimum"})
    # Purple: no player car has it (the Roadster is red, the Pickup blue, the Buggy yellow, the Muscle car green).
    car("RaceCar", RACE_LAYER, [0.62, 0.22, 0.86, 1], {"raceCar": True, "drift": True, "speed": 17}, 1.0,
        trails=True)
    car("TrafficCar", TRAFFIC_LAYER, [0.85, 0.8, 0.7, 1], {"speed": 15}, 0.0)
    # What a spawn trigger creates: the same car driving from the moment it is made (a parked copy would
    # stand where it was spawned, since a spawn trigger only hands it its route).
    car("SpawnedTrafficCar", TRAFFIC_LAYER, [0.85, 0.8, 0.7, 1], {"speed": 15}, 0.0, driving=True)
    emergency("Ambulance", TRAFFIC_LAYER, [0.95, 0.95, 0.95, 1], [[1, 0.1, 0.1, 1], [0.1, 0.3, 1, 1]],
              {"ambulance": True, "speed": 15}, 0.0)
    emergency("PoliceCar", RACE_LAYER, [0.1, 0.1, 0.15, 1], [[0.1, 0.3, 1, 1], [1, 0.1, 0.1, 1]],
              {"raceCar": True, "police": True, "drift": True, "speed": 18}, 1.0, trails=True)
    print("AI cars: RaceCar, TrafficCar, SpawnedTrafficCar, Ambulance, PoliceCar")


if __name__ == "__main__":
    main()
