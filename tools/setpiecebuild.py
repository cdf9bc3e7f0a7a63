#!/usr/bin/env python3
"""Set-piece builder: the templates of the road's hazards, traffic set pieces and props, composed from
the engine's primitive meshes, with their materials and effects.

    tools/setpiecebuild.py      # writes content/templates/setpieces/*.json,
                                # content/templates/setpieces/effects/*.json and
                                # content/materials/setpieces/*.json

Every template's frame is the one the level builder places it in: x to the right of the road, y up,
z along the road. Sizes, layers and tuning values are the constants and arguments below.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")

COLOURS = {
    "ConeOrange": [1.0, 0.45, 0.05, 1], "White": [0.95, 0.95, 0.95, 1], "BarrelRed": [0.75, 0.1, 0.08, 1],
    "Steel": [0.55, 0.58, 0.62, 1], "Concrete": [0.7, 0.7, 0.68, 1], "GloveRed": [0.85, 0.05, 0.05, 1],
    "Spring": [0.8, 0.8, 0.3, 1], "Skin": [0.95, 0.78, 0.62, 1], "Shirt": [0.2, 0.4, 0.85, 1],
    "Dress": [0.85, 0.25, 0.55, 1], "Trousers": [0.15, 0.15, 0.2, 1], "Olive": [0.3, 0.36, 0.18, 1],
    "Rocket": [0.35, 0.4, 0.3, 1], "Target": [1.0, 0.1, 0.1, 0.8], "SharkGrey": [0.45, 0.5, 0.58, 1],
    "Hull": [0.95, 0.95, 0.97, 1], "HullBlue": [0.1, 0.2, 0.5, 1], "Funnel": [0.85, 0.15, 0.1, 1],
    "TruckYellow": [0.95, 0.75, 0.1, 1], "TankSilver": [0.8, 0.82, 0.85, 1], "Train": [0.1, 0.45, 0.25, 1],
    "Rail": [0.35, 0.3, 0.28, 1], "Wood": [0.6, 0.4, 0.2, 1], "Stripe": [0.9, 0.1, 0.1, 1],
    "Red": [1, 0.05, 0.05, 1], "Green": [0.1, 0.9, 0.2, 1], "Blue": [0.1, 0.3, 1, 1], "Black": [0.08, 0.08, 0.08, 1],
    "Police": [0.12, 0.15, 0.35, 1], "CarBlue": [0.2, 0.5, 0.9, 1], "Board": [0.95, 0.9, 0.3, 1],
    "Arrow": [0.1, 0.8, 0.3, 1], "Debris": [0.5, 0.35, 0.2, 1], "Rain": [0.6, 0.7, 0.9, 0.4],
    "Ground": [0.3, 0.3, 0.32, 1], "Searchlight": [1.0, 0.97, 0.78, 0.28], "Glass": [0.55, 0.75, 0.9, 1],
}
CUBE_PALETTE = [[1, 0.2, 0.2, 1], [1, 0.55, 0.1, 1], [1, 0.9, 0.1, 1], [0.3, 0.9, 0.2, 1], [0.1, 0.8, 0.8, 1],
                [0.2, 0.4, 1, 1], [0.6, 0.3, 1, 1], [1, 0.3, 0.8, 1], [0.9, 0.9, 0.9, 1], [0.4, 0.25, 0.1, 1],
                [0.1, 0.5, 0.3, 1], [1, 1, 1, 1]]

PLAYER = 3          # the player car's layer
GUARD_RAIL = 8      # guard rails, for the rail avoider
TRAFFIC = 21        # traffic cars (as the AI car templates have it)
AI_RACE = 20        # AI race cars' colliders
KNOCK = 24          # things besides cars that knock figures over
RAGDOLL = 10        # the body parts of figures
AI_TRAFFIC_CAR = "templates/cars/ai/TrafficCar"  # built by tools/aicarbuild.py


def r3(v):
    return [round(c, 3) for c in v]


def mat(name):
    return {"asset": f"materials/setpieces/{name}"}


def model(name, shape, material, pos=(0, 0, 0), scale=(1, 1, 1), rot=None, layer=0):
    o = {"name": name, "layer": layer, "position": r3(pos)}
    if rot:
        o["rotation"] = r3(rot)
    o["scale"] = r3(scale)
    o["components"] = [{"type": "MeshFilter", "mesh": {"asset": f"meshes/primitives/{shape}"}},
                       {"type": "MeshRenderer", "materials": [mat(material)]}]
    return o


def node(name, pos=(0, 0, 0), components=None, children=None, layer=0, **extra):
    o = {"name": name, "layer": layer, "position": r3(pos)}
    o.update(extra)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def box(size, center=(0, 0, 0), trigger=False):
    c = {"type": "BoxCollider", "size": r3(size), "center": r3(center)}
    if trigger:
        c["isTrigger"] = True
    return c


def sound(clip, loop=False):
    return {"type": "AudioSource", "clip": {"asset": f"sounds/{clip}"}, "loop": loop, "playOnCreate": False}


def particles(colour, count=20, lifetime=0.6, speed=5, size=0.3, gravity=0.5, looping=False, rate=0,
              play=True, seed=7, duration=0.3):
    p = {"type": "ParticleSystem", "playOnCreate": play, "looping": looping, "duration": duration,
         "startLifetime": lifetime, "startSpeed": speed, "startSize": size, "startColor": colour,
         "gravityModifier": gravity, "shapeAngle": 60, "emissionRateOverTime": rate, "randomSeed": seed}
    if count:
        p["bursts"] = [{"time": 0, "count": count, "cycles": 1, "repeatInterval": 0.01}]
    return p


def template(name, obj):
    return name, {"kind": "template", "object": obj}


def fx(name):
    return {"template": f"templates/setpieces/effects/{name}"}


# ---------------------------------------------------------------- effects

def effects():
    yield template("effects/Sparks", node("Sparks", components=[
        particles([1, 0.8, 0.3, 1], count=16, lifetime=0.35, speed=6, size=0.12, gravity=1, seed=11)]))
    yield template("effects/Explosion", node("Explosion", components=[
        particles([1, 0.5, 0.1, 1], count=40, lifetime=0.9, speed=9, size=0.8, gravity=-0.2, seed=13, duration=0.5),
        {"type": "ParticleSystemRenderer"}]))
    yield template("effects/Fire", node("Fire", components=[
        particles([1, 0.35, 0.05, 1], count=0, lifetime=1.0, speed=2, size=0.9, gravity=-0.4, looping=True,
                  rate=30, seed=17, duration=1)]))
    yield template("effects/Blood", node("Blood", rotation=[-90, 0, 0], components=[
        particles([0.6, 0.0, 0.0, 1], count=24, lifetime=0.7, speed=4, size=0.2, gravity=1.2, seed=19)]))
    yield template("effects/BulletHit", node("BulletHit", components=[
        particles([1, 0.9, 0.5, 1], count=6, lifetime=0.2, speed=3, size=0.1, gravity=0.5, seed=23)]))


# ---------------------------------------------------------------- damage and collision effects

def cone():
    return template("Cone", node("Cone", components=[
        {"type": "Rigidbody", "mass": 4}, box([0.5, 0.8, 0.5], [0, 0.4, 0]),
        {"type": "Cone", "throwForce": 600}], children=[
        model("Model", "Cone", "ConeOrange", (0, 0.4, 0), (0.5, 0.8, 0.5)),
        model("Stripe", "Cylinder", "White", (0, 0.45, 0), (0.36, 0.08, 0.36))]))


def barrel():
    smoke = node("Smoke", (0, 1.4, 0), components=[
        particles([0.3, 0.3, 0.3, 0.8], count=0, lifetime=1.5, speed=1.5, size=0.8, gravity=-0.2, looping=True,
                  rate=12, play=False, seed=29, duration=1)])
    fire = node("FireStage", (0, 1.4, 0), components=[
        particles([1, 0.35, 0.05, 1], count=0, lifetime=0.8, speed=2, size=0.6, gravity=-0.4, looping=True,
                  rate=20, play=False, seed=31, duration=1)])
    return template("Barrel", node("Barrel", components=[
        {"type": "Rigidbody", "mass": 60}, box([1.0, 1.4, 1.0], [0, 0.7, 0]), sound("fx/explosion"),
        {"type": "Damageable", "smokeEffect": {"object": "Barrel/Smoke"},
         "fireEffect": {"object": "Barrel/FireStage"}, "explosionEffect": fx("Explosion"),
         "explosionSound": {"object": "Barrel"}, "health": 3, "timeBetweenCollision": 1}],
        children=[model("Model", "Cylinder", "BarrelRed", (0, 0.7, 0), (1.0, 1.4, 1.0)), smoke, fire]))


def crash_barrier():
    return template("CrashBarrier", node("CrashBarrier", components=[
        box([3.0, 1.0, 0.8], [0, 0.5, 0]), {"type": "CollisionEffects", "spark": fx("Sparks")}], children=[
        model("Model", "RoundedBox", "Concrete", (0, 0.5, 0), (3.0, 1.0, 0.8)),
        model("StripeL", "Box", "Stripe", (-0.9, 0.75, -0.41), (0.5, 0.3, 0.02)),
        model("StripeR", "Box", "Stripe", (0.9, 0.75, -0.41), (0.5, 0.3, 0.02))]))


def guard_rail():
    # A solid rail with a trigger volume reaching onto the road: a car leaning on it slides along it and
    # is turned away from it. The level builder mirrors left-hand rails.
    return template("GuardRail", node("GuardRail", layer=GUARD_RAIL, tag="GuardRail", components=[
        box([0.3, 1.0, 6.2]), box([1.6, 1.0, 6.0], [-0.8, 0, 0], trigger=True),
        {"type": "GuardRails", "sparkles": fx("Sparks")}], children=[
        model("Model", "Box", "Steel", (0, 0.1, 0), (0.12, 0.35, 6.2), layer=GUARD_RAIL),
        model("Post", "Cylinder", "Steel", (0.1, -0.2, 0), (0.12, 0.6, 0.12), layer=GUARD_RAIL)]))


# ---------------------------------------------------------------- figures

# A figure's joints: part, the part it hangs from, the joint's point and axis in the standing figure's
# frame, and the joint: cones the part swings in and twists about, wide at the shoulders and hips.
# A car hit (the torso flung at 60 m/s for one step) pulls the hips and legs along with about 4 kN;
# the joints take five times that before they break.
FIGURE_BREAK_FORCE = 20000
FIGURE_JOINTS = [
    ("Torso", "Hips", (0, 1.05, 0), (0, 1, 0), {"type": "ConeTwistJoint", "swing1Span": 30, "swing2Span": 30,
                                                "twistSpan": 20}),
    ("Head", "Torso", (0, 1.6, 0), (0, 1, 0), {"type": "ConeTwistJoint", "swing1Span": 40, "swing2Span": 40,
                                               "twistSpan": 40}),
    ("ArmL", "Torso", (-0.3, 1.55, 0), (0, -1, 0), {"type": "ConeTwistJoint", "swing1Span": 80, "swing2Span": 80,
                                                    "twistSpan": 30}),
    ("ArmR", "Torso", (0.3, 1.55, 0), (0, -1, 0), {"type": "ConeTwistJoint", "swing1Span": 80, "swing2Span": 80,
                                                   "twistSpan": 30}),
    ("LegL", "Hips", (-0.1, 0.85, 0), (0, -1, 0), {"type": "ConeTwistJoint", "swing1Span": 60, "swing2Span": 60,
                                                   "twistSpan": 15}),
    ("LegR", "Hips", (0.1, 0.85, 0), (0, -1, 0), {"type": "ConeTwistJoint", "swing1Span": 60, "swing2Span": 60,
                                                  "twistSpan": 15}),
]


def figure(name, shirt, with_ragdoll=True, lying=False):
    """Capsule limbs; each part has a body (held kinematic by its behaviour until the figure is hit),
    jointed to the part it hangs from, so that a hit figure flies as one ragdoll."""
    # Masses in kilograms: 10 in all, light beside the 150 kg cars, so that a car runs a jointed figure
    # over rather than being thrown by it.
    parts = [("Hips", (0, 0.95, 0), (0.32, 0.3, 0.22), "Trousers", 2.4),
             ("Torso", (0, 1.3, 0), (0.4, 0.55, 0.25), shirt, 3),
             ("Head", (0, 1.75, 0), (0.28, 0.28, 0.28), "Skin", 1),
             ("ArmL", (-0.3, 1.3, 0), (0.12, 0.5, 0.12), shirt, 0.6),
             ("ArmR", (0.3, 1.3, 0), (0.12, 0.5, 0.12), shirt, 0.6),
             ("LegL", (-0.1, 0.45, 0), (0.15, 0.85, 0.15), "Trousers", 1.2),
             ("LegR", (0.1, 0.45, 0), (0.15, 0.85, 0.15), "Trousers", 1.2)]
    placed = {part: (pos, scale) for part, pos, scale, _, _ in parts}
    joints = {part: (parent, at, axis, joint) for part, parent, at, axis, joint in FIGURE_JOINTS}
    out = []
    for part, pos, scale, colour, mass in parts:
        if lying:
            pos = (pos[0], 0.2, pos[1] - 0.9)
        shape = "Sphere" if part == "Head" else "Capsule"
        # Not on the knocking layer: a figure's own parts sit inside its trigger volume.
        limb = model(part, shape, colour, pos, scale, rot=[90, 0, 0] if lying else None, layer=RAGDOLL)
        if with_ragdoll:
            limb["components"] += [{"type": "Rigidbody", "mass": mass, "drag": 0.2},
                                   {"type": "CapsuleCollider", "radius": 0.5, "height": 1.0}]
            if part in joints:
                parent, at, axis, joint = joints[part]
                # The point in the part's own (scaled) space; lying or standing, the part carries it.
                standing, size = placed[part]
                anchor = [(a - p) / s for a, p, s in zip(at, standing, size)]
                limb["components"].append(dict(joint, connectedBody={"object": f"{name}/{parent}"},
                                               anchor=r3(anchor), axis=r3(axis),
                                               breakForce=FIGURE_BREAK_FORCE))
        out.append(limb)
    return out


def walker_animator():
    return {"type": "Animator", "states": [
        {"name": "Walk", "length": 0.8, "loop": True, "curves": [
            {"path": "ArmL", "property": "localEulerAngles.x", "curve": [[0, 20], [0.4, 340], [0.8, 20]]},
            {"path": "ArmR", "property": "localEulerAngles.x", "curve": [[0, 340], [0.4, 20], [0.8, 340]]}]}]}


def stickman(name="Stickman", shirt="Shirt", woman=False, coins=0, walking=False):
    children = figure(name, "Dress" if woman else shirt)
    for i in range(coins):
        children.append({"name": f"Coin_{i}", "template": "templates/objects/Coin", "position": [0, 1.6 + 0.6 * i, 0],
                         "components": [{"type": "SphereCollider", "radius": 0.3}]})
    return template(name, node(name, components=[
        {"type": "CapsuleCollider", "isTrigger": True, "radius": 1.0, "height": 2.2, "center": [0, 1.1, 0]},
        walker_animator(),
        {"type": "Stickman", "moveTime": 6, "activated": walking, "isCoinMan": coins > 0, "isWoman": woman,
         "bloodVFX": fx("Blood")}], children=children))


def dead_stickman():
    return template("DeadStickman", node("DeadStickman", components=[
        box([1.4, 0.8, 2.4], [0, 0.4, -0.9], trigger=True), {"type": "Animator", "states": [
            {"name": "Twitch", "length": 1, "loop": True, "curves": [
                {"path": "ArmL", "property": "localPosition.y", "curve": [[0, 0.2], [0.5, 0.25], [1, 0.2]]}]}]},
        {"type": "DeadStickman"}], children=figure("DeadStickman", "Shirt", lying=True)))


def rpg_man():
    figure_parts = figure("RPGMan", "Olive", with_ragdoll=False)
    return template("RPGMan", node("RPGMan", components=[
        {"type": "Animator", "parameters": [{"name": "Fire", "type": "Trigger"}],
         "states": [{"name": "Idle", "length": 1, "loop": True},
                    {"name": "Fire", "length": 0.6, "loop": False, "curves": [
                        {"path": "Launcher", "property": "localEulerAngles.x", "curve": [[0, 0], [0.1, 350], [0.6, 0]]}]}],
         "transitions": [{"from": "Idle", "to": "Fire", "conditions": [{"parameter": "Fire"}]},
                         {"from": "Fire", "to": "Idle", "exitTime": 1}]},
        {"type": "RPGMan", "animator": {"object": "RPGMan"}, "rpgBullet": {"object": "RPGMan/Launcher/Rocket"},
         "aimTransform": {"object": "RPGMan/Aim"}, "bulletTimeToReachTarget": 1.6,
         "explosionEffectPrefab": fx("Explosion"), "explosionRange": 3, "explosionForce": 32,
         "aiLayer": [AI_RACE]}], children=figure_parts + [
        node("Launcher", (0.3, 1.55, 0), children=[
            model("Tube", "Cylinder", "Olive", (0, 0, 0), (0.18, 0.6, 0.18), rot=[90, 0, 0]),
            node("Rocket", (0, 0, 0.7), children=[
                model("Model", "Capsule", "Rocket", (0, 0, 0), (0.16, 0.35, 0.16), rot=[90, 0, 0]),
                model("Tip", "Cone", "Red", (0, 0, 0.35), (0.16, 0.2, 0.16), rot=[90, 0, 0])])]),
        # The marker on the road where the rocket comes down: 9 m to the left and 22 m ahead.
        node("Aim", (-9, 0.05, 22), active=False, children=[
            model("Ring", "Cylinder", "Target", (0, 0, 0), (3, 0.02, 3))])]))


def bullet():
    return template("Bullet", node("Bullet", components=[
        {"type": "SphereCollider", "isTrigger": True, "radius": 0.25},
        {"type": "Projectile", "explosionVFX": fx("BulletHit")}], children=[
        model("Model", "Sphere", "Black", (0, 0, 0), (0.12, 0.12, 0.12)),
        node("Trail", components=[{"type": "TrailRenderer", "time": 0.15}])]))


def gunman():
    return template("Gunman", node("Gunman", components=[
        # Its trigger volume is the figure's: a car that reaches it runs the gunman over and so silences him.
        {"type": "CapsuleCollider", "isTrigger": True, "radius": 1.0, "height": 2.2, "center": [0, 1.1, 0]},
        {"type": "Animator", "states": [{"name": "Aim", "length": 1, "loop": True}]},
        sound("fx/rpg_fire"),
        {"type": "MachineGunScript", "bulletPrefab": {"template": "templates/setpieces/Bullet"},
         "shootTransform": {"object": "Gunman/Muzzle"}, "bulletSpeed": 45, "fireRate": 0.15, "akPolice": False,
         "accuricity": 0.5},
        {"type": "Stickman", "moveTime": 0, "bloodVFX": fx("Blood")}],
        children=figure("Gunman", "Olive") + [
            node("Muzzle", (0.3, 1.4, 0.8), children=[
                model("Barrel", "Cylinder", "Black", (0, 0, -0.3), (0.08, 0.5, 0.08), rot=[90, 0, 0])])]))


def boxing_glove():
    return template("BoxingGlove", node("BoxingGlove", children=[
        model("Post", "Box", "Steel", (0.6, 0.9, 0), (0.4, 1.8, 0.8)),
        node("Spring", (0.4, 1.0, 0), rotation=[0, 0, 90], scale=[1, 0.05, 1], children=[
            model("Coil", "Cylinder", "Spring", (0, -1, 0), (0.3, 2, 0.3))]),
        node("Glove", (0, 1.0, 0), components=[
            {"type": "Rigidbody", "isKinematic": True, "mass": 20}, {"type": "SphereCollider", "radius": 0.7},
            {"type": "BoxingGlove", "timeBetweenMoves": 1.2, "radius": 8, "movementDuration": 0.22,
             "direction": {"object": "BoxingGlove/Direction"}, "moveBackFraction": 2, "power": 90000,
             "spring": {"object": "BoxingGlove/Spring"}}],
             children=[model("Model", "Sphere", "GloveRed", (0, 0, 0), (1.3, 1.1, 1.1)),
                       model("Cuff", "Cylinder", "White", (0.55, 0, 0), (0.7, 0.3, 0.7), rot=[0, 0, 90])]),
        # One metre towards the road: the punch goes radius metres that way.
        node("Direction", (-1, 1.0, 0))]))


# ---------------------------------------------------------------- shark and ship

def shark():
    return template("Shark", node("Shark", components=[
        {"type": "Animator", "enabled": False, "states": [
            {"name": "Jump", "length": 2.2, "loop": False,
             "events": [{"time": 0.2, "function": "PlayWaterParticles"}, {"time": 2.1, "function": "KillShark"}],
             "curves": [{"path": "Body", "property": "localPosition.y", "curve": [[0, -2], [1.0, 4], [2.0, -2.5]]},
                        {"path": "Body", "property": "localEulerAngles.x", "curve": [[0, 320], [1.0, 0], [2.0, 40]]}]}]},
        {"type": "Shark", "waterSplashEffect": {"object": "Shark/Splash"}, "animator": {"object": "Shark"}}],
        children=[
            node("Body", (0, -2, 0), children=[
                model("Torso", "Capsule", "SharkGrey", (0, 0, 0), (1.2, 2.2, 1.2), rot=[90, 0, 0]),
                model("Fin", "Cone", "SharkGrey", (0, 0.9, 0), (0.5, 0.9, 0.8)),
                model("Tail", "Cone", "SharkGrey", (0, 0, -2.3), (0.3, 1.0, 1.0), rot=[-90, 0, 0])]),
            node("Splash", (0, 0, 0), components=[
                particles([0.8, 0.9, 1, 1], count=40, lifetime=1.0, speed=6, size=0.4, gravity=1, play=False,
                          seed=37)])]))


def cruiseship():
    return template("Cruiseship", node("Cruiseship", active=False, components=[
        sound("fx/win"), {"type": "Cruiseship", "speed": 8}], children=[
        model("Hull", "RoundedBox", "HullBlue", (0, 1, 0), (10, 3, 40)),
        model("Deck", "Box", "Hull", (0, 3.5, -2), (8, 2.5, 28)),
        model("Bridge", "Box", "Hull", (0, 5.5, 6), (6, 1.6, 6)),
        model("Funnel", "Cylinder", "Funnel", (0, 7, -6), (2, 3, 2))]))


# ---------------------------------------------------------------- props

def props():
    yield template("Billboard", node("Billboard", components=[{"type": "LootAt"}], children=[
        model("Board", "Quad", "Board", (0, 4, 0), (6, 3, 1)),
        model("Pole", "Cylinder", "Steel", (0, 1.3, 0.05), (0.2, 2.6, 0.2))]))
    yield template("Rain", node("Rain", components=[
        {"type": "Rain"}, particles(COLOURS["Rain"], count=0, lifetime=1.2, speed=12, size=0.05, gravity=1,
                                     looping=True, rate=200, seed=41, duration=1)]))
    yield template("SnapBackProp", node("SnapBackProp", components=[
        {"type": "Rigidbody", "mass": 10}, box([1, 1, 1], [0, 0.5, 0]), {"type": "ResetPosition", "distanceToReset": 5}],
        children=[model("Model", "RoundedBox", "Wood", (0, 0.5, 0), (1, 1, 1))]))
    yield template("Debris", node("Debris", components=[
        {"type": "Rigidbody", "mass": 2}, box([0.6, 0.2, 1.2], [0, 0.1, 0]), {"type": "WoodImpactScript", "despawnTime": 6}],
        children=[model("Model", "Box", "Debris", (0, 0.1, 0), (0.6, 0.2, 1.2))]))
    yield template("Arrow", node("Arrow", components=[{"type": "Arrow"}], children=[
        model("Pole", "Cylinder", "Steel", (0, 1.2, 0), (0.2, 2.4, 0.2)),
        model("Head", "Cone", "Arrow", (0, 3, 0), (1.2, 1.2, 0.3), rot=[0, 0, -90])]))
    yield template("RotationTrigger", node("RotationTrigger", layer=2, components=[
        box([14, 4, 3], [0, 2, 0], trigger=True), {"type": "RotationTrigger"}]))
    yield template("AISwitchOff", node("AISwitchOff", layer=2, components=[
        box([6, 4, 2], [0, 2, 0], trigger=True), {"type": "DisableOnTrigger"}]))


# ---------------------------------------------------------------- cars, trucks, trains, crossings

def traffic_car_instance(name, pos, yaw, route):
    """A parked traffic car of the AI car templates, handed its route. Its own object gets a trigger
    volume of the car's size: stop triggers look for the car's controller on the collider's own object,
    and the template's solid colliders sit on a child."""
    return {"name": name, "template": AI_TRAFFIC_CAR, "position": r3(pos), "rotation": [0, yaw, 0],
            "components": [{"type": "CarDriverAI", "wayPoints": [{"object": p} for p in route]},
                           box([1.8, 1.3, 4.0], [0, 0.85, 0], trigger=True)]}


def fuel_truck():
    """The tanker: a driven AI car of its own size and mass (parked, woken by an activation trigger), whose
    visible body is the one the staged crash tilts and rolls."""
    tank = node("TruckBody", children=[
        model("Cab", "RoundedBox", "TruckYellow", (0, 1.4, 3.2), (2.4, 2.4, 2.0)),
        model("Tank", "Capsule", "TankSilver", (0, 1.7, -1.2), (2.3, 3.4, 2.3), rot=[90, 0, 0]),
        node("FirePoint", (0, 2.6, -1.0)), node("ExplosionPoint", (0, 2.0, 0))])
    size = (2.4, 2.6, 8.0)
    return template("FuelTruck", node("FuelTruck", layer=TRAFFIC, active=False, components=[
        {"type": "Rigidbody", "mass": 3000, "angularDrag": 2}, box(size, [0, size[1] / 2 + 0.2, 0]),
        {"type": "FuelTruckController", "speed": 26, "bodyTransform": {"object": "FuelTruck/TruckBody"},
         "explosionFX": fx("Explosion"), "fireVFX": fx("Fire"),
         "firePoint": {"object": "FuelTruck/TruckBody/FirePoint"},
         "explosionPoint": {"object": "FuelTruck/TruckBody/ExplosionPoint"},
         "driftSFX": {"object": "FuelTruck/Squeal"}}, sound("fx/explosion"),
        {"type": "CarDriver"}, {"type": "CarDriverAI"},
        {"type": "AIController", "raceCar": False, "bodyTransform": {"object": "FuelTruck/TruckBody"}}],
        children=[tank, node("Squeal", components=[sound("fx/car_collide_1")])]))


def moving_truck():
    return template("MovingTruck", node("MovingTruck", components=[
        {"type": "Rigidbody", "isKinematic": True, "mass": 4000}, box([2.6, 3.0, 8.0], [0, 1.7, 0])], children=[
        model("Cab", "RoundedBox", "TruckYellow", (0, 1.5, 3.0), (2.6, 2.6, 2.0)),
        model("Box", "Box", "White", (0, 1.9, -1.0), (2.6, 3.2, 6.0)),
        node("Mover", components=[sound("fx/fuel_alarm", loop=True),
                                  {"type": "MovingTruck", "activated": False, "back": {"object": "MovingTruck/BackPoint"},
                                   "time": 1.6}]),
        node("BackPoint", (0, 0, -10)),
        node("Rear", (0, 1.7, -4.1), components=[box([2.6, 3.0, 0.2]),
                                                 {"type": "MovingTruckBackCollision", "Particle": fx("Sparks")}])]))


def train_crossing():
    """A level crossing across the road: rails, the train waiting to the left, the crossing sign with its
    arm, the start trigger, the end trigger that removes the train, a wooden barrier and loose planks."""
    cars = []
    for i in range(4):
        cars.append(model(f"Wagon_{i}", "RoundedBox", "Train", (-i * 9.5 - 5, 2.0, 0), (9, 3.4, 3)))
    train = node("Train", (-45, 0, 0), components=[
        {"type": "Rigidbody", "isKinematic": True, "mass": 20000},
        box([38, 3.6, 3.2], [-19.3, 2.0, 0]),
        {"type": "MovingTrain", "rail": {"object": "TrainCrossing/Rails"}, "speed": 24, "spark": fx("Sparks"),
         "EndPoint": {"object": "TrainCrossing/EndPoint"}}], children=cars)
    rails = node("Rails", active=False, children=[
        model("RailA", "Box", "Rail", (0, 0.08, -0.8), (140, 0.16, 0.15)),
        model("RailB", "Box", "Rail", (0, 0.08, 0.8), (140, 0.16, 0.15))])
    sign = node("Sign", (7.5, 0, -4), components=[
        sound("fx/railsign_collide"), {"type": "RailroadSign", "Blocker": {"object": "TrainCrossing/Sign/ArmPivot"},
                                      "blockerTime": 0.8, "moveX": False}], children=[
        model("Pole", "Cylinder", "White", (0, 1.5, 0), (0.2, 3, 0.2)),
        model("Cross", "Box", "Stripe", (0, 3.1, 0), (1.2, 0.2, 0.05), rot=[0, 0, 45]),
        # The arm swings down about the pivot's local y, which points along the road.
        node("ArmPivot", (0, 1.2, 0), rotation=[0, 0, 0], children=[
            model("Arm", "Box", "Stripe", (0, 2.6, 0), (0.15, 5, 0.15))]),
        node("Activator", (-7.5, 0, -30), components=[box([14, 4, 2], [0, 2, 0], trigger=True),
                                                     {"type": "RailRoadActivator"}], layer=2)])
    blocker = node("Barrier", (0, 0, -14), layer=0, components=[
        box([12, 2, 1.2], [0, 1, 0], trigger=True), sound("fx/railsign_collide"),
        {"type": "RailRoadBlocker", "pieces": [{"object": f"TrainCrossing/Barrier/Plank_{i}"} for i in range(4)],
         "particles": [{"object": "TrainCrossing/Barrier/Dust"}], "woodBreakAudio": {"object": "TrainCrossing/Barrier"}}],
        children=[node(f"Plank_{i}", (-4.5 + 3 * i, 0.9, 0), components=[
            {"type": "Rigidbody", "mass": 8, "useGravity": False}, box([2.8, 0.3, 0.15])],
            children=[model("Model", "Box", "Wood", (0, 0, 0), (2.8, 0.3, 0.15))]) for i in range(4)] + [
            node("Dust", (0, 0.5, 0), active=False, components=[
                particles([0.7, 0.6, 0.4, 1], count=30, lifetime=0.8, speed=3, size=0.4, gravity=0.2, seed=43)])])
    pieces = [node(f"Piece_{i}", (-3 + 3 * i, 0.15, 8), components=[
        {"type": "Rigidbody", "mass": 5}, box([1.4, 0.2, 0.5]), {"type": "RailRoadPiece"}],
        children=[model("Model", "Box", "Wood", (0, 0, 0), (1.4, 0.2, 0.5))]) for i in range(3)]
    start = node("TrainTrigger", (0, 0, -70), layer=2, components=[
        box([14, 4, 2], [0, 2, 0], trigger=True),
        {"type": "TrainTrigger", "rail": {"object": "TrainCrossing/Rails"}}])
    end = node("EndPoint", (120, 0, 0), layer=2, components=[
        box([4, 6, 6], [0, 3, 0], trigger=True), {"type": "Destroyer", "Train": {"object": "TrainCrossing/Train"}}])
    return template("TrainCrossing", node("TrainCrossing", children=[rails, train, sign, blocker] + pieces + [start, end]))


def truck_activator():
    return template("MovingTruckActivator", node("MovingTruckActivator", layer=2, components=[
        box([14, 4, 2], [0, 2, 0], trigger=True), {"type": "MovingTruckActivator"}]))


def crossroad():
    """A junction: a cross road with two parked traffic cars waiting on their routes, traffic lights, and
    stop triggers across the cross lanes, far enough out that a car braking there comes to rest before the
    main road."""
    half = 72                        # the cross road reaches this far to either side
    start, stop_at = 60, 18          # where the cross cars wait, where their stop triggers lie

    def lane(name, z, direction):
        pts = [node(f"P{i}", (direction * (-half + 10 + 31 * i), 0.5, z)) for i in range(5)]
        return node(name, children=pts)
    cars = []
    for i, (z, d) in enumerate([(-2.5, 1), (2.5, -1)]):
        cars.append(traffic_car_instance(f"CrossCar_{i}", [-start * d, 0.05, z], 90 * d,
                                         [f"Crossroad/Lane_{i}/P{k}" for k in range(5)]))
    lights = lambda name, colour, active: node(name, active=active, children=[
        model("LampL", "Sphere", colour, (-7.5, 4.2, -6), (0.5, 0.5, 0.5)),
        model("LampR", "Sphere", colour, (7.5, 4.2, 6), (0.5, 0.5, 0.5))])
    stops = [node(f"Stop_{i}", (x, 0, z), active=False, layer=2, components=[
        box([2, 4, 4], [0, 2, 0], trigger=True), {"type": "StopTrigger"}])
        for i, (x, z) in enumerate([(-stop_at, -2.5), (stop_at, 2.5)])]
    return template("Crossroad", node("Crossroad", layer=2, components=[
        box([14, 4, 2], [0, 2, -9], trigger=True),
        {"type": "Crossroad", "AICars": [{"object": f"Crossroad/CrossCar_{i}"} for i in range(2)],
         "stopTriggers": [{"object": f"Crossroad/Stop_{i}"} for i in range(2)],
         "redLights": {"object": "Crossroad/Red"}, "greenLights": {"object": "Crossroad/Green"}}],
        children=[model("CrossRoad", "Box", "Ground", (0, -0.25, 0), (2 * half, 0.5, 10), layer=0),
                  node("CrossGround", (0, -0.25, 0), components=[box([2 * half, 0.5, 10])], tag="Road"),
                  lane("Lane_0", -2.5, 1), lane("Lane_1", 2.5, -1),
                  model("PoleL", "Cylinder", "Steel", (-7.5, 2, -6), (0.2, 4, 0.2)),
                  model("PoleR", "Cylinder", "Steel", (7.5, 2, 6), (0.2, 4, 0.2)),
                  lights("Red", "Red", False), lights("Green", "Green", False)] + cars + stops))


def police_car(name, solid=True):
    return template(name, node(name, components=[box([1.8, 1.3, 4.0], [0, 0.85, 0])] if solid else None, children=[
        model("Shell", "RoundedBox", "Police", (0, 0.85, 0), (1.8, 1.3, 4.0)),
        node("LightBar", (0, 1.65, 0), components=[
            {"type": "Plolicelight", "redLight": {"object": f"{name}/LightBar/Red"},
             "blueLight": {"object": f"{name}/LightBar/Blue"}}], children=[
            model("Red", "Box", "Red", (-0.35, 0, 0), (0.6, 0.2, 0.3), ),
            model("Blue", "Box", "Blue", (0.35, 0, 0), (0.6, 0.2, 0.3))]),
        node("Beacon", (0, 1.85, -1.2), components=[{"type": "Helicopter", "euler": [0, 6, 0]}], children=[
            model("Lamp", "Cylinder", "Blue", (0, 0, 0), (0.3, 0.2, 0.3))])]))


def police():
    yield police_car("PoliceCar")
    # The same car parked behind the guard rails at a crossroad's corners, where nothing drives: looks
    # only, so staging a scene adds nothing to the physics.
    yield police_car("PoliceCarParked", solid=False)
    officer = figure("Officer", "Police", with_ragdoll=False)
    yield template("PoliceOfficer", node("PoliceOfficer", components=[
        box([14, 4, 16], [-6, 2, -6], trigger=True),
        {"type": "PoliceActivator", "policeMan": {"object": "PoliceOfficer/Officer"}},
        sound("fx/fuel_alarm"), {"type": "PoliceSounds"}], children=[
        node("Officer", components=[{"type": "Animator", "enabled": False, "states": [
            {"name": "Wave", "length": 1, "loop": True, "curves": [
                {"path": "ArmR", "property": "localEulerAngles.z", "curve": [[0, 150], [0.5, 200], [1, 150]]}]}]}],
             children=officer)]))

    yield helicopter()


def helicopter(radius=11.0):
    """The police helicopter over a crossroad: a pivot that turns a little each frame carries the craft
    round a circle of `radius` metres; its rotor spins and its searchlight points down at the road. Looks
    only: it flies high above the road and has no collider."""
    rotor = node("Rotor", (0, 1.55, 0), components=[{"type": "Helicopter", "euler": [0, 23, 0]}], children=[
        model("BladeA", "Box", "Black", (0, 0, 0), (0.3, 0.06, 11)),
        model("BladeB", "Box", "Black", (0, 0, 0), (11, 0.06, 0.3)),
        model("Hub", "Cylinder", "Steel", (0, -0.1, 0), (0.4, 0.3, 0.4))])
    tail_rotor = node("TailRotor", (0.35, 0.55, -5.6), components=[{"type": "Helicopter", "euler": [31, 0, 0]}],
                      children=[model("Blade", "Box", "Black", (0, 0, 0), (0.05, 2.2, 0.2))])
    beacon = node("Beacon", (0, 1.2, -1.4), components=[{"type": "Helicopter", "euler": [0, 9, 0]}], children=[
        model("Lamp", "Box", "Red", (0.15, 0, 0), (0.3, 0.2, 0.3))])
    craft = node("Craft", (radius, 0, 0), scale=[1.3, 1.3, 1.3], children=[
        model("Cabin", "Capsule", "Police", (0, 0, 0), (2.4, 1.6, 2.4), rot=[90, 0, 0]),
        model("Windscreen", "Sphere", "Glass", (0, 0.25, 1.25), (1.8, 1.3, 1.6)),
        model("Boom", "Box", "Police", (0, 0.3, -3.6), (0.45, 0.45, 4.6)),
        model("Fin", "Box", "White", (0, 0.95, -5.6), (0.12, 1.3, 0.7)),
        model("SkidL", "Box", "Steel", (-0.9, -1.35, 0), (0.12, 0.12, 3.2)),
        model("SkidR", "Box", "Steel", (0.9, -1.35, 0), (0.12, 0.12, 3.2)),
        # The searchlight's beam: a pale cone from under the nose to the road below.
        model("Beam", "Cone", "Searchlight", (-radius * 0.5, -11, 1.0), (7, 22, 7), rot=[0, 0, -52]),
        rotor, tail_rotor, beacon])
    return template("PoliceHelicopter", node("PoliceHelicopter", components=[
        {"type": "Helicopter", "euler": [0, -0.45, 0]}], children=[craft]))


# ---------------------------------------------------------------- bonus cubes

def cube_group(rows=3, columns=6, spacing=1.9, row_gap=24.0):
    """Rows of cubes across the road, far enough apart for a car to weave over a column or two between
    them; a cube is a trigger over two hidden halves."""
    children, models = [], []
    for r in range(rows):
        cubes = []
        for c in range(columns):
            x = (c - (columns - 1) / 2) * spacing
            halves = [node("Cube", layer=2, components=[
                box([1.5, 1.5, 1.5], [0, 0.75, 0], trigger=True),
                {"type": "CubeSlicer", "particleSystem": {"object": f"CubeGroup/Row_{r}/Cube_{c}/Burst"}}],
                children=[model("Model", "RoundedBox", "White", (0, 0.75, 0), (1.5, 1.5, 1.5), layer=2)])]
            for half, y in (("Upper", 1.15), ("Lower", 0.35)):
                halves.append(node(half, (0, y, 0), active=False, components=[
                    {"type": "Rigidbody", "mass": 2}, box([1.5, 0.7, 1.5]), {"type": "CubeSlice"}],
                    children=[model("Model", "RoundedBox", "White", (0, 0, 0), (1.5, 0.7, 1.5))]))
            halves.append(node("Burst", (0, 0.75, 0), components=[
                particles([1, 1, 1, 1], count=18, lifetime=0.5, speed=5, size=0.2, gravity=0.8, play=False,
                          seed=47 + c), {"type": "ParticleSystemRenderer", "materials": [mat("White")]}]))
            cubes.append(node(f"Cube_{c}", (x, 0, 0), children=halves))
        children.append(node(f"Row_{r}", (0, 0, r * row_gap), children=cubes))
        models.append({"cubeSlicers": [{"object": f"CubeGroup/Row_{r}/Cube_{c}/Cube"} for c in range(columns)]})
    return template("CubeGroup", node("CubeGroup", components=[
        {"type": "CubeSliceManager", "cubeSlicers": models, "colors": CUBE_PALETTE}], children=children))


def cube_combo():
    return template("CubeCombo", node("CubeCombo", components=[
        {"type": "Canvas"}, {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "UICubeSlicer", "comboText": {"object": "CubeCombo/Combo/Text"}, "startTimeToFade": 2,
         "coin": {"template": "templates/setpieces/UICoin"}}], children=[
        node("Combo", components=[{"type": "RectTransform", "anchorMin": [0.5, 0.8], "anchorMax": [0.5, 0.8],
                                   "sizeDelta": [400, 160]},
                                  {"type": "Image", "color": [0, 0, 0, 0.4], "raycastTarget": False}], children=[
            node("Text", components=[{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                      "sizeDelta": [0, 0]},
                                     {"type": "Label", "text": "<size=45>x</size>0", "fontSize": 90,
                                      "color": [1, 1, 1, 1]}])])]))


def ui_coin():
    return template("UICoin", node("UICoin", components=[
        {"type": "RectTransform", "sizeDelta": [80, 80]}, {"type": "Image", "color": [1, 0.85, 0.2, 1],
                                                         "raycastTarget": False}]))


def waypoint():
    return template("Waypoint", node("Waypoint"))


def all_templates():
    yield from effects()
    yield waypoint()
    for f in (cone, barrel, crash_barrier, guard_rail, rpg_man, bullet, gunman, boxing_glove, dead_stickman, shark,
              cruiseship, fuel_truck, moving_truck, truck_activator, train_crossing, crossroad,
              cube_group, cube_combo, ui_coin):
        yield f()
    yield stickman()
    yield stickman("StickWoman", woman=True)
    yield stickman("CoinMan", shirt="Olive", coins=3)
    yield stickman("Walker", walking=True)
    yield from props()
    yield from police()


def write(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    for name, colour in COLOURS.items():
        write(os.path.join(ROOT, "materials", "setpieces", f"{name}.json"),
              {"kind": "asset", "type": "Material", "shader": "Lit", "colors": [{"name": "_BaseColor", "value": colour}]})
    write(os.path.join(ROOT, "materials", "setpieces", "GuardRailMaterial.json"),
          {"kind": "asset", "type": "PhysicsMaterial", "friction": 0.05, "bounciness": 0.1,
           "frictionCombine": "Minimum"})
    n = 0
    for name, doc in all_templates():
        write(os.path.join(ROOT, "templates", "setpieces", f"{name}.json"), doc)
        n += 1
    print(f"{n} set-piece templates, {len(COLOURS)} materials")


if __name__ == "__main__":
    main()
