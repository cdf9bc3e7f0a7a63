#!/usr/bin/env python3
"""Level builder: a compact road description in, a scene file and its road mesh out.

    tools/levelbuild.py content/levels/Level_1.road.json     # writes content/scenes/Level_1.json
                                                               # and content/meshes/Level_1_Road.json

A description lists road segments from the start point, heading along +Z:
    {"straight": 120}                          straight road, metres
    {"arc": 45, "radius": 90}                  bend: degrees (positive turns right), radius in metres
    {"sbend": 30, "radius": 100}               S-bend: a bend of 30 degrees (right; negative: left first)
                                               and one turning back as far, leaving the road parallel
    {"ramp": 18, "height": 3}                  straight that rises by height and ends in a lip
    {"gap": 22}                                no road (water below): the car must jump or fall
  any segment may add "rails": false (no guard rails along it) and "checkpoint": true (a checkpoint at
  its end). Checkpoints are also placed every "checkpointEvery" metres; each is moved to the nearest
  place clear of the obstacles on the road (OBSTACLES: not on one, nor 30 m before it; 60 m before a jump
  ramp), or left out with a warning, and a start just before one is refused (a respawn loop). Straights, bends and S-bends may
  "climb": 6 (a hill: metres gained, negative to descend, eased at both ends) and be a "bridge": true
  (pillars from the water or the ground up to the deck).
    {"ramp": 14, "height": 2.5, "object": "templates/objects/Ramp"}
                                               a jump ramp with the ramp object laid on it
    {"finalRamp": 20, "height": 4}             the last segment: the final ramp, followed by the landing
                                               area ("row", default templates/finale/ScorePadRow)
AI cars, their waypoint routes and the triggers that wake them: see tools/levelroutes.py.
Other keys: "name", "theme" (Sea, Forest or Desert: its road and ground materials, sky, fog and sun),
"mood" (day, golden, dusk or overcast: the theme's colours in that light),
"width", "start", "waterLevel", "killHeight", "objects" (extra scene objects placed as they stand, e.g.
template instances for the camera and the controls), "car" (the placeholder car's
template), "levelManager" (fields merged into the LevelManager component), and "place": road objects
put by distance along the road's centre line ("at", metres from the start) and lateral offset
("offset", metres, positive to the right), facing along the road:
    {"template": "templates/objects/JerryCan", "at": 140, "offset": 2}
    {"template": "templates/objects/Coin", "at": 200, "count": 6, "spacing": 4, "offset": -3}   a line
    {"template": "templates/objects/Coin", "at": 300, "count": 9, "spacing": 4, "offset": -4, "to": 4}
                                               an arc across the road, from one offset to the other
    {"template": "templates/objects/Coin", "at": 400, "count": 7, "spacing": 3, "bend": 3}
                                               an arc bowing sideways by "bend" in the middle
    {"template": "templates/objects/Coin", "at": 500, "count": 7, "spacing": 3, "rise": 3}
                                               an arc over the road, "rise" high in the middle
  optional: "height" above the road, "name" (the objects' name prefix), "id" (the exact name of a single
  object, for references: {"object": "RoadObjects/<id>"}; a line of them is <id>_0, <id>_1, ...), "turn" (degrees of yaw beyond the road's
  heading), and "active", "components" (fields set on the template's components) and "children" as in
  a scene file. Instead of "offset" and "to" an entry may give "lane" and "toLane": -1 (left), 0
  (centre) or 1 (right) of the description's "lanes" (default 3) across the road.
A description may also name "railTemplate": a template every guard-rail box is made from (its layer,
tag, size and components); rails on the left are mirrored (x scale -1), so that a rail turns a car
that leans on it back towards the road.
The theme ("Sea", "Forest", "Desert") chooses the road, ground and sky looks and the roadside props
(palms and buoys, pines and logs, cacti and rocks; tools/propbuild.py), placed beside the road on the
ground or the water, never on another stretch of road.

A level is refused (nothing written) when its fuel cannot last: driving the route at the car's speed
limit, the tank (start fuel, each fuel can's refill on reaching it, never above capacity) must not run
dry before the next can or the end, and the start fuel plus all refills must cover the whole route.
    tools/levelbuild.py --check content/levels/*.road.json   # the checks only, nothing written
A level that teaches (--teach SECONDS) is also refused unless, driven at the speed limit, the next fuel
can is in the chase camera's view (within 60 m, inside its angle on a portrait screen) at every moment of
the first SECONDS, and the fuel lasts with every second can missed:
    tools/levelbuild.py --check --teach 60 content/levels/Level_1.road.json
"""
import json
import math
import os
import random
import sys

import levelroutes

STEP = 2.0  # metres between road cross-sections


def hill(seg, u):
    """Height gained u (0..1) of the way along a segment that "climb"s (or descends, negative): eased at
    both ends, so the grade changes smoothly where the hill meets level road."""
    return seg.get("climb", 0.0) * (1 - math.cos(math.pi * u)) / 2


def lane_offset(desc, entry, key, lane_key):
    """An entry's lateral offset: "offset" in metres, or a "lane" (-1 left, 0 centre, 1 right, of the
    description's "lanes" across the road's width)."""
    if lane_key in entry:
        lanes = desc.get("lanes", 3)
        return entry[lane_key] * desc.get("width", 12.0) / lanes
    return entry.get(key, 0.0)


def sample(desc):
    """Centre-line samples: (x, y, z, heading_rad, segment_index, on_road)."""
    x, y, z = desc.get("start", [0, 0, 0])
    heading = 0.0
    pts = [(x, y, z, heading, 0, True)]
    for i, seg in enumerate(desc["segments"]):
        if "finalRamp" in seg and i + 1 != len(desc["segments"]):
            raise SystemExit(f"segment {i}: the final ramp must be the last segment")
        if "straight" in seg or "ramp" in seg or "gap" in seg or "finalRamp" in seg:
            length = seg.get("straight", seg.get("ramp", seg.get("gap", seg.get("finalRamp"))))
            rise = seg.get("height", 0.0) if "ramp" in seg or "finalRamp" in seg else 0.0
            n = max(1, int(math.ceil(length / STEP)))
            y0 = y
            for k in range(1, n + 1):
                d = length * k / n
                px = x + math.sin(heading) * d
                pz = z + math.cos(heading) * d
                py = y0 + rise * (k / n) + hill(seg, k / n)
                pts.append((px, py, pz, heading, i, "gap" not in seg))
            x, z = pts[-1][0], pts[-1][2]
            # After a ramp the road continues at its old height (the lip drops back).
            y = y0 if "ramp" in seg else pts[-1][1]
        elif "arc" in seg or "sbend" in seg:
            # An S-bend is two bends of the same radius, the second turning back as far as the first
            # turned, so the road leaves it parallel to where it came in, shifted sideways.
            turns = [seg["arc"]] if "arc" in seg else [seg["sbend"], -seg["sbend"]]
            radius = seg["radius"]
            total = sum(abs(math.radians(t)) * radius for t in turns)
            done, y0 = 0.0, y
            for turn in turns:
                angle = math.radians(turn)
                length = abs(angle) * radius
                n = max(1, int(math.ceil(length / STEP)))
                side = 1.0 if angle > 0 else -1.0
                # Centre of the turn, to the right (positive) or left of the heading.
                cx = x + math.cos(heading) * radius * side
                cz = z - math.sin(heading) * radius * side
                for k in range(1, n + 1):
                    h = heading + angle * k / n
                    px = cx - math.cos(h) * radius * side
                    pz = cz + math.sin(h) * radius * side
                    u = (done + length * k / n) / total
                    pts.append((px, y0 + hill(seg, u), pz, h, i, True))
                heading += angle
                done += length
                x, z = pts[-1][0], pts[-1][2]
            y = y0 + hill(seg, 1.0)
        else:
            raise SystemExit(f"segment {i}: unknown kind {seg}")
    return pts


def runs(pts):
    """Consecutive on-road stretches as lists of samples."""
    out, cur = [], []
    for p in pts:
        if p[5]:
            cur.append(p)
        elif cur:
            out.append(cur)
            cur = []
    if cur:
        out.append(cur)
    return [r for r in out if len(r) > 1]


def road_mesh(pts, width):
    verts, uvs, tris = [], [], []
    dist = 0.0
    for run in runs(pts):
        base = len(verts)
        for k, (x, y, z, h, _, _) in enumerate(run):
            if k:
                px, _, pz = run[k - 1][0], run[k - 1][1], run[k - 1][2]
                dist += math.hypot(x - px, z - pz)
            rx, rz = math.cos(h), -math.sin(h)
            half = width / 2
            verts += [[round(x - rx * half, 3), round(y, 3), round(z - rz * half, 3)],
                      [round(x + rx * half, 3), round(y, 3), round(z + rz * half, 3)]]
            uvs += [[0, round(dist / width, 3)], [1, round(dist / width, 3)]]
            if k:
                a = base + 2 * (k - 1)
                # Counter-clockwise seen from above, so the faces point up.
                tris += [a, a + 2, a + 1, a + 1, a + 2, a + 3]
    return {"kind": "asset", "type": "Mesh", "vertices": verts, "uv": uvs, "triangles": tris}


def rails(desc, pts, width):
    """Guard-rail boxes along both edges, left out where a segment says "rails": false or over gaps."""
    objs = []
    segs = desc["segments"]
    n = 0
    for k in range(1, len(pts)):
        a, b = pts[k - 1], pts[k]
        seg = segs[b[4]]
        if not b[5] or not a[5] or seg.get("rails", True) is False or "ramp" in seg or "finalRamp" in seg:
            continue
        if k % 3:  # one rail box every three cross-sections (6 m)
            continue
        mx, my, mz = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2
        h = b[3]
        for side in (-1, 1):
            off = side * (width / 2 + 0.4)
            rail = {
                "name": f"Rail_{n}", "tag": "GuardRail", "layer": 0,
                "position": [round(mx + math.cos(h) * off, 3), round(my + 0.5, 3), round(mz - math.sin(h) * off, 3)],
                "rotation": [0, round(math.degrees(h), 3), 0],
                "components": [{"type": "BoxCollider", "size": [0.3, 1.0, 6.2]}],
            }
            if "railTemplate" in desc:
                # The template brings its own layer, tag and size; a left-hand rail is mirrored.
                rail = {"name": rail["name"], "template": desc["railTemplate"], "position": rail["position"],
                        "rotation": rail["rotation"], "scale": [side, 1, 1]}
            objs.append(rail)
            n += 1
    return objs


# What a car put back at a checkpoint must not meet at once: (template, half its length along the road,
# whether it reaches into the road from wherever it stands). A respawned car starts from rest, so it may
# not sit on such a thing or within CLEAR_AHEAD metres before it; before a jump ramp it needs a run-up.
OBSTACLES = {
    "templates/setpieces/CrashBarrier": (1.0, False), "templates/setpieces/Cone": (0.5, False),
    "templates/setpieces/Barrel": (0.6, False), "templates/objects/Mud": (5.0, False),
    "templates/setpieces/TrainCrossing": (24.0, True), "templates/setpieces/SnapBackProp": (1.5, False),
    "templates/setpieces/Debris": (1.0, False), "templates/setpieces/DeadStickman": (1.5, False),
    "templates/setpieces/Stickman": (1.0, False), "templates/setpieces/StickWoman": (1.0, False),
    "templates/setpieces/Walker": (1.0, False), "templates/setpieces/CoinMan": (1.0, False),
    "templates/setpieces/MovingTruck": (4.0, True),
    "templates/setpieces/FuelTruck": (6.0, False), "templates/setpieces/Crossroad": (12.0, True),
    "templates/cars/ai/TrafficCar": (2.5, False), "templates/cars/ai/Ambulance": (2.5, False),
}
# Set pieces that drive off once woken: no obstacle where the level starts.
MOVING = {"templates/setpieces/FuelTruck", "templates/cars/ai/TrafficCar", "templates/cars/ai/Ambulance"}
CLEAR_AHEAD = 30.0  # metres a checkpoint keeps clear before an obstacle
CLEAR_BEHIND = 3.0  # and after it
RUN_UP = 60.0  # before a jump ramp


def obstacles(desc, pts, dist, width):
    """(from, to, what, moves) along the road: the stretches a checkpoint may not lie in, and whether what
    makes them one drives away once woken."""
    out = []
    for e in desc.get("place", []):
        kind = OBSTACLES.get(e["template"])
        if not kind:
            continue
        half, reaches = kind
        lateral = lane_offset(desc, e, "offset", "lane")
        if not reaches and abs(lateral) > width / 2 + 1:
            continue  # beside the road
        first, last = e["at"], e["at"] + (e.get("count", 1) - 1) * e.get("spacing", 4.0)
        out.append((first - half - CLEAR_AHEAD, last + half + CLEAR_BEHIND,
                    f"{os.path.basename(e['template'])} at {first:.0f} m", e["template"] in MOVING))
    # Where a traffic car starts its route (its parked place, or where a spawn trigger makes it).
    for c in desc.get("cars", []) + desc.get("spawners", []):
        ai = levelroutes.template_ai(c["template"])
        if ai.get("raceCar") and not ai.get("ambulance"):
            continue  # race cars drive off at the start and come back only behind the player
        at = c.get("spawnAt", c.get("at"))
        out.append((at - 2.5 - CLEAR_AHEAD, at + 2.5 + CLEAR_BEHIND, f"{c['name']} at {at:.0f} m", True))
    # Jump ramps want a run-up, and nothing may lie over a gap.
    for i, seg in enumerate(desc["segments"]):
        if "ramp" in seg or "gap" in seg:
            ks = [k for k in range(1, len(pts)) if pts[k][4] == i]
            start, end = dist[ks[0] - 1], dist[ks[-1]]
            out.append((start - (RUN_UP if "ramp" in seg else CLEAR_AHEAD), end + CLEAR_BEHIND,
                        f"the {'jump' if 'ramp' in seg else 'gap'} at {start:.0f} m", False))
    return out


def checkpoints(desc, pts, width):
    """Checkpoints every "checkpointEvery" metres and at the segments that ask for one, each moved to the
    nearest place clear of the obstacles (never past its neighbours) or, where there is none, left out
    with a warning (a car lost there goes back to the one before). A level whose start, the place a car
    goes back to before its first checkpoint, lies just before an obstacle is refused: a respawn loop."""
    every = desc.get("checkpointEvery", 60.0)
    dist = centre_line(pts)
    wanted_at = []
    last = -1e9
    segs = desc["segments"]
    for k in range(1, len(pts)):
        b = pts[k]
        end_of_seg = k + 1 == len(pts) or pts[k + 1][4] != b[4]
        wanted = (dist[k] - last >= every) or (end_of_seg and segs[b[4]].get("checkpoint"))
        if b[5] and wanted:
            wanted_at.append(k)
            last = dist[k]
    blocked = obstacles(desc, pts, dist, width)
    def blocker(k, moving=True):
        if not pts[k][5] or "finalRamp" in segs[pts[k][4]]:
            return "no road" if not pts[k][5] else "the final ramp"
        return next((what for lo, hi, what, moves in blocked if lo <= dist[k] <= hi and (moving or not moves)),
                    None)
    marks = []
    for n, k in enumerate(wanted_at):
        what = blocker(k, moving=n > 0)
        if not what:
            marks.append(k)
            continue
        if n == 0:
            # The start is where a car goes back to before it has passed a checkpoint.
            raise SystemExit(f"{desc['name']}: the start lies just before {what}: a car put back there would "
                             "meet it again at once (a respawn loop)")
        lo = marks[-1] + 5  # at least ten metres past the one before
        hi = wanted_at[n + 1] - 5 if n + 1 < len(wanted_at) else len(pts) - 1
        free = [j for j in range(lo, hi + 1) if not blocker(j)]
        if free:
            marks.append(min(free, key=lambda j: (abs(dist[j] - dist[k]), dist[j])))
        else:
            print(f"{desc['name']}: warning: no checkpoint near {dist[k]:.0f} m, which lies on or just before "
                  f"{what}: a car lost there goes back to the one at {dist[marks[-1]]:.0f} m", file=sys.stderr)
    objs = []
    for i, k in enumerate(marks):
        x, y, z, h, _, _ = pts[k]
        objs.append({
            "name": f"CheckPoint_{i}", "layer": 2,
            "position": [round(x, 3), round(y + 2, 3), round(z, 3)],
            "rotation": [0, round(math.degrees(h), 3), 0],
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [width + 2, 4, 2]},
                           {"type": "CheckPoint"}],
        })
    return objs


# ---------------------------------------------------------------- road objects

def centre_line(pts):
    """Cumulative distance along the centre line at each sample."""
    dist = [0.0]
    for k in range(1, len(pts)):
        dist.append(dist[-1] + math.dist((pts[k - 1][0], pts[k - 1][2]), (pts[k][0], pts[k][2])))
    return dist


def point_at(pts, dist, d):
    """(x, y, z, heading) on the centre line d metres from the start (clamped to the road's ends)."""
    d = min(max(d, 0.0), dist[-1])
    k = 1
    while k < len(dist) - 1 and dist[k] < d:
        k += 1
    a, b = pts[k - 1], pts[k]
    span = dist[k] - dist[k - 1]
    t = (d - dist[k - 1]) / span if span > 0 else 0.0
    lerp = lambda i: a[i] + (b[i] - a[i]) * t
    return lerp(0), lerp(1), lerp(2), b[3]


def placed(desc, entry, pts, dist, n0):
    """The objects of one "place" entry: one, a line or an arc of them."""
    count = entry.get("count", 1)
    spacing = entry.get("spacing", 4.0)
    off0 = lane_offset(desc, entry, "offset", "lane")
    off1 = lane_offset(desc, entry, "to", "toLane") if "to" in entry or "toLane" in entry else off0
    out = []
    for i in range(count):
        u = i / (count - 1) if count > 1 else 0.0
        # A lane change eases in and out; a bend or a rise bows the middle of the run.
        lateral = off0 + (off1 - off0) * (1 - math.cos(math.pi * u)) / 2 + entry.get("bend", 0.0) * math.sin(math.pi * u)
        up = entry.get("height", 0.0) + entry.get("rise", 0.0) * math.sin(math.pi * u)
        x, y, z, h = point_at(pts, dist, entry["at"] + i * spacing)
        name = entry.get("name", os.path.basename(entry["template"]))
        if "id" in entry:
            label = entry["id"] if count == 1 else f"{entry['id']}_{i}"
        else:
            label = f"{name}_{n0 + i}"
        obj = {"name": label,
               "template": entry["template"],
               "position": [round(x + math.cos(h) * lateral, 3), round(y + up, 3),
                            round(z - math.sin(h) * lateral, 3)],
               "rotation": [0, round(math.degrees(h) + entry.get("turn", 0.0), 3), 0]}
        for key in ("active", "components", "children"):
            if key in entry:
                obj[key] = entry[key]
        out.append(obj)
    return out


def segment_start(pts, index):
    """The sample where segment `index` begins."""
    for k in range(1, len(pts)):
        if pts[k][4] == index:
            return pts[k - 1]
    raise SystemExit(f"segment {index} has no samples")


def incline(template, name, length, height, width, local_z0):
    """A ramp object lying on an incline that starts local_z0 metres into its parent's frame."""
    pitch = -math.degrees(math.atan2(height, length))
    return {"name": name, "template": template,
            "position": [0, round(height / 2, 3), round(local_z0 + length / 2, 3)],
            "rotation": [round(pitch, 3), 0, 0],
            "scale": [width, 1, round(math.hypot(length, height), 3)]}


def default_row(desc):
    """The landing area behind the final ramp: bonus levels end on a finish strip instead of score pads,
    police levels (the plane picks the car up) on the bare landing ground."""
    entry = catalogue_entry(desc)
    if entry.get("policeLevel", False):
        return "templates/finale/PlaneRow"
    return "templates/finale/BonusFinishRow" if entry.get("bonusLevel", False) else "templates/finale/ScorePadRow"


def ramp_objects(desc, pts, width):
    """Jump ramps (segments with an "object") and the finale behind a "finalRamp" segment."""
    out = []
    for i, seg in enumerate(desc["segments"]):
        if "ramp" in seg and "object" in seg:
            x, y, z, h, _, _ = segment_start(pts, i)
            out.append({"name": f"Ramp_{i}", "position": [round(x, 3), round(y, 3), round(z, 3)],
                        "rotation": [0, round(math.degrees(h), 3), 0],
                        "children": [incline(seg["object"], "Ramp", seg["ramp"], seg["height"], width, 0)]})
        if "finalRamp" in seg:
            x, y, z, h, _, _ = segment_start(pts, i)
            length = seg["finalRamp"]
            out.append({"name": "Finale", "position": [round(x, 3), round(y, 3), round(z, 3)],
                        "rotation": [0, round(math.degrees(h), 3), 0],
                        "children": [incline(seg.get("object", "templates/finale/FinalRamp"), "FinalRamp", length,
                                             seg["height"], width, 0),
                                     {"name": "ScorePadRow", "template": seg.get("row", default_row(desc)),
                                      "position": [0, 0, length]}]})
    return out


def road_objects(desc, pts, width):
    """Everything the description places along the road."""
    dist = centre_line(pts)
    objs = ramp_objects(desc, pts, width)
    items = []
    for entry in desc.get("place", []):
        items += placed(desc, entry, pts, dist, len(items))
    if items:
        objs.append({"name": "RoadObjects", "children": items})
    return objs


def placed_summary(objects):
    counts = {}
    def walk(o):
        if "template" in o:
            key = os.path.basename(o["template"])
            counts[key] = counts.get(key, 0) + 1
        for c in o.get("children", []):
            walk(c)
    for o in objects:
        walk(o)
    keep = [k for k in ("Coin", "JerryCan", "Key", "BoostPad", "Ramp", "Mud", "FinalRamp") if k in counts]
    return ", ".join(f"{counts[k]} {k}" for k in keep) or "no road objects"


# ---------------------------------------------------------------- fuel budget

SPEED_FACTOR = 3.4  # the car's speed units per m/s
CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")


def component(template, kind):
    """The first component of type `kind` on a template's root object, or None."""
    doc = json.load(open(os.path.join(CONTENT, template + ".json")))
    return next((c for c in doc["object"].get("components", []) if c.get("type") == kind), None)


def catalogue_entry(desc):
    levels = json.load(open(os.path.join(CONTENT, "ScriptableObjects", "LevelList.json")))["levels"]
    return next((e for e in levels if e["levelName"] == desc["name"]), {})


def level_cars(desc):
    """The cars that may drive the level: its own car when the catalogue says it keeps it, else every
    car of the car catalogue (any of them may be selected once offered)."""
    entry = catalogue_entry(desc)
    if entry.get("ignoreCar") or "levelName" not in entry:
        return [desc.get("car", "templates/cars/PlayerCar")]
    cars = json.load(open(os.path.join(CONTENT, "ScriptableObjects", "CarList.json")))["carDates"]
    return [c["carPrefab"]["template"] for c in cars]


def fuel_check(desc, pts):
    """None when the fuel lasts the route for every car that may drive it, else the reason it does not.
    Bonus levels burn no fuel."""
    if catalogue_entry(desc).get("bonusLevel"):
        return None
    for template in level_cars(desc):
        problem = car_fuel_check(desc, pts, component(template, "PlayerController") or {})
        if problem:
            return f"{problem} ({os.path.basename(template)})"
    return None


def fuel_cans(desc):
    """(distance along the road, share of the tank refilled) of every fuel can, in road order."""
    cans = []
    for entry in desc.get("place", []):
        can = component(entry["template"], "JerryCan")
        if can is not None:
            share = min(1.0, can.get("increaseFactor", 0.025))
            spacing = entry.get("spacing", 4.0)
            cans += [(entry["at"] + i * spacing, share) for i in range(entry.get("count", 1))]
    return sorted(cans)


def car_fuel_check(desc, pts, car, skip=None):
    """As fuel_check for one car; skip 0 or 1 leaves out every second can (the first or the second of
    each pair), as a new player who misses half of them would."""
    capacity = car.get("fuelCapacity", 100.0)
    cruise = car.get("DefaultMaxSpeed", 65.0) / SPEED_FACTOR
    per_metre = capacity * car.get("fuelConsumption", 0.1) * car.get("burnRate", 1.0) / cruise
    route = centre_line(pts)[-1]
    cans = [(d, capacity * share) for d, share in fuel_cans(desc)]
    if skip is not None:
        cans = [c for k, c in enumerate(cans) if k % 2 != skip]
    start = min(car.get("startFuel", 60.0), capacity)
    total = start + sum(r for _, r in cans)
    if total < route * per_metre:
        return (f"fuel cannot last: {route:.0f} m at the speed limit burns {route * per_metre:.0f}, "
                f"the start fuel and {len(cans)} cans give {total:.0f}")
    fuel, at = start, 0.0
    for d, refill in cans + [(route, 0.0)]:
        d = min(d, route)
        fuel -= (d - at) * per_metre
        if fuel < 0:
            dry = at + (fuel + (d - at) * per_metre) / per_metre
            return f"fuel cannot last: the tank runs dry at {dry:.0f} m, before the {'end' if d >= route else f'can at {d:.0f} m'}"
        fuel, at = min(capacity, fuel + refill), d
    return None


VIEW_DISTANCE = 60.0  # metres ahead the chase camera shows the road at cruise speed
PORTRAIT = 9.0 / 16.0  # the phone held upright: screen width over height


def camera_view(desc):
    """(metres the eye sits behind the car, half the horizontal view angle in radians) of the level's
    chase camera, seen on a portrait screen."""
    back, fov = 8.0, 60.0
    for o in desc.get("objects", []):
        if o.get("template", "").endswith("ChaseCamera"):
            doc = json.load(open(os.path.join(CONTENT, o["template"] + ".json")))
            for c in doc["object"].get("components", []):
                if c.get("type") == "Camera":
                    fov = c.get("fieldOfView", fov)
                elif c.get("type") == "CameraFollow":
                    back = -c.get("offset", [0, 0, -back])[2]
    return back, math.atan(math.tan(math.radians(fov) / 2) * PORTRAIT)


def teach_check(desc, pts, seconds):
    """None when the level teaches, else the reason it does not. Driven at the speed limit of the fastest
    car that may drive it, for the first `seconds` the next fuel can (near the end: the final ramp) is
    always in the camera's view, no further than VIEW_DISTANCE from the car and inside the view angle
    from the camera behind it; and for every car the fuel lasts with every second can missed."""
    cars = level_cars(desc)
    for template in cars:
        car = component(template, "PlayerController") or {}
        for skip in (0, 1):
            problem = car_fuel_check(desc, pts, car, skip)
            if problem:
                reason = problem[len("fuel cannot last: "):]
                return f"with every second can missed the {reason} ({os.path.basename(template)})"
    speed = max((component(t, "PlayerController") or {}).get("DefaultMaxSpeed", 65.0) for t in cars)
    dist = centre_line(pts)
    reach = min(seconds * speed / SPEED_FACTOR, dist[-1])
    back, half_angle = camera_view(desc)
    targets = []  # (distance along the road, x, z)
    for entry in desc.get("place", []):
        if component(entry["template"], "JerryCan") is None:
            continue
        lateral = lane_offset(desc, entry, "offset", "lane")
        for i in range(entry.get("count", 1)):
            at = entry["at"] + i * entry.get("spacing", 4.0)
            x, _, z, h = point_at(pts, dist, at)
            targets.append((at, x + math.cos(h) * lateral, z - math.sin(h) * lateral))
    # Near the end the final ramp is what the player steers for: in sight, it stands for the next can.
    for i, seg in enumerate(desc["segments"]):
        if "finalRamp" in seg:
            x, _, z, _, _, _ = segment_start(pts, i)
            targets.append((dist[-1] - seg["finalRamp"], x, z))
    targets.sort()
    start = 4.0  # the car starts this far along the road
    s = start
    while s <= start + reach:
        x, _, z, h = point_at(pts, dist, s)
        # The car takes a can as it reaches it (half the can's trigger), so the next one is beyond.
        ahead = next((t for t in targets if t[0] > s + 1.5), None)
        if ahead is None:
            return f"no fuel can ahead after {s - start:.0f} m into the run"
        at, cx, cz = ahead
        ex, ez = x - math.sin(h) * back, z - math.cos(h) * back
        aside = math.atan2(cx - ex, cz - ez) - h
        aside = abs(math.atan2(math.sin(aside), math.cos(aside)))
        far = math.hypot(cx - x, cz - z)
        if far > VIEW_DISTANCE or aside > half_angle:
            return (f"no fuel can in sight at {s - start:.0f} m into the run (the next, at {at:.0f} m, is "
                    f"{far:.0f} m away and {math.degrees(aside):.0f} degrees aside)")
        s += 1.0
    return None


# How each theme looks: road and ground (water) materials, sky, ambient light, fog and sun. The fog runs
# from fogStart to fogEnd metres: far enough that the landmarks in the driving picture read clearly, the
# sea's air the clearest, the forest's green haze the closest (the chase camera's far clip, 210 m, lies
# beyond the longest, and the score-pad arch opens it to 100-250 m).
THEMES = {
    # The sea: deep blue sky, a clear pale-blue haze, grey asphalt over blue water.
    "Sea": {"road": "materials/level/Road", "ground": "materials/level/WaterSea",
            "sky": [0.16, 0.5, 0.98, 1], "horizon": [0.72, 0.88, 1.0, 1],
            "ambientSky": [0.62, 0.7, 0.86, 1], "ambientGround": [0.4, 0.42, 0.44, 1],
            "fog": [0.7, 0.86, 0.99, 1], "fogStart": 70, "fogEnd": 200, "sun": [1, 0.96, 0.88, 1]},
    # The forest: a softer teal sky, a green haze, darker asphalt through deep green ground.
    "Forest": {"road": "materials/level/RoadForest", "ground": "materials/level/GroundForest",
               "sky": [0.36, 0.62, 0.66, 1], "horizon": [0.7, 0.82, 0.66, 1],
               "ambientSky": [0.56, 0.68, 0.6, 1], "ambientGround": [0.28, 0.38, 0.22, 1],
               "fog": [0.6, 0.74, 0.56, 1], "fogStart": 50, "fogEnd": 165, "sun": [1, 0.95, 0.82, 1]},
    # The desert: a pale sky over an orange dust haze, a sandy road on sand.
    "Desert": {"road": "materials/level/RoadDesert", "ground": "materials/level/GroundDesert",
               "sky": [0.5, 0.64, 0.86, 1], "horizon": [1.0, 0.8, 0.56, 1],
               "ambientSky": [0.72, 0.64, 0.6, 1], "ambientGround": [0.56, 0.42, 0.28, 1],
               "fog": [0.96, 0.74, 0.48, 1], "fogStart": 60, "fogEnd": 185, "sun": [1, 0.88, 0.7, 1]},
}

# The time of day a description may ask for ("mood"): each colour of the theme is blended towards the
# mood's colour by its share, and the sun takes the mood's colour and strength.
MOODS = {
    "day": {},
    "golden": {"share": 0.4, "sky": [0.95, 0.62, 0.42], "horizon": [1.0, 0.72, 0.45], "fog": [1.0, 0.7, 0.46],
               "ambientSky": [0.85, 0.62, 0.5], "sun": [1, 0.78, 0.55], "intensity": 0.8},
    "dusk": {"share": 0.5, "sky": [0.2, 0.18, 0.45], "horizon": [0.78, 0.5, 0.62], "fog": [0.55, 0.45, 0.66],
             "ambientSky": [0.45, 0.4, 0.62], "sun": [1, 0.66, 0.6], "intensity": 0.65},
    "overcast": {"share": 0.55, "sky": [0.56, 0.6, 0.66], "horizon": [0.76, 0.78, 0.8], "fog": [0.72, 0.74, 0.76],
                 "ambientSky": [0.62, 0.64, 0.68], "sun": [0.85, 0.86, 0.9], "intensity": 0.7},
}


def look(desc):
    """The level's colours: its theme's, in the light of its mood."""
    theme = dict(THEMES.get(desc.get("theme", "Sea"), THEMES["Sea"]))
    theme["intensity"] = 0.85
    mood = MOODS[desc.get("mood", "day")]
    k = mood.get("share", 0)
    for key in ("sky", "horizon", "fog", "ambientSky"):
        if key in mood:
            theme[key] = [round(a + (b - a) * k, 3) for a, b in zip(theme[key][:3], mood[key])] + [1]
    if "sun" in mood:
        theme["sun"], theme["intensity"] = mood["sun"] + [1], mood["intensity"]
    return theme


# Roadside props per theme: (template, chance, how far out from the road's edge, metres).
PROPS = {
    "Sea": [("templates/props/Palm", 0.45, (5, 16)), ("templates/props/Buoy", 0.55, (3, 12))],
    "Forest": [("templates/props/Pine", 0.7, (4, 18)), ("templates/props/Log", 0.3, (3, 9))],
    "Desert": [("templates/props/Cactus", 0.55, (3, 14)), ("templates/props/Rock", 0.45, (4, 16))],
}
PROP_EVERY = 14.0  # metres along the road between props on each side


def clear_of_road(pts, x, z, margin):
    return all((p[0] - x) ** 2 + (p[2] - z) ** 2 >= margin * margin for p in pts[::2])


def scenery(desc, pts, width):
    """Roadside props of the level's theme on the ground (or the water) on both sides, kept clear of
    every stretch of road, and pillars under bridges. The same description always gives the same props."""
    rng = random.Random(desc["name"])
    ground = desc.get("waterLevel", -4.0)
    kinds = PROPS.get(desc.get("theme", "Sea"), PROPS["Sea"])
    dist = centre_line(pts)
    props, d, n = [], 10.0, 0
    while d < dist[-1]:
        x, _, z, h = point_at(pts, dist, d)
        for side in (-1, 1):
            roll, pick = rng.random(), kinds[-1]
            for kind in kinds:
                if roll < kind[1]:
                    pick = kind
                    break
                roll -= kind[1]
            out = width / 2 + rng.uniform(*pick[2])
            px, pz = x + math.cos(h) * out * side, z - math.sin(h) * out * side
            if clear_of_road(pts, px, pz, width / 2 + 2.5):
                props.append({"name": f"{os.path.basename(pick[0])}_{n}", "template": pick[0],
                              "position": [round(px, 2), ground, round(pz, 2)],
                              "rotation": [0, round(rng.uniform(0, 360), 1), 0],
                              "scale": [round(rng.uniform(0.85, 1.2), 2)] * 3})
                n += 1
        d += PROP_EVERY
    pillars = []
    for k in range(1, len(pts), 5):  # every 10 m under a bridge, at both edges
        x, y, z, h, i, on = pts[k]
        if not on or not desc["segments"][i].get("bridge"):
            continue
        for side in (-1, 1):
            off = side * (width / 2 - 0.8)
            pillars.append({"name": f"Pillar_{len(pillars)}", "template": "templates/props/BridgePillar",
                            "position": [round(x + math.cos(h) * off, 3), ground, round(z - math.sin(h) * off, 3)],
                            "scale": [1, round(y - 0.25 - ground, 3), 1]})
    out = [{"name": "Scenery", "children": props}]
    marks = landmarks(desc, pts, width)
    if marks:
        out.append({"name": "Landmarks", "children": marks})
    if pillars:
        out.append({"name": "BridgePillars", "children": pillars})
    return out


# The themes' landmarks, further out than the roadside props (tools/propbuild.py), placed where the
# driving picture shows them: per theme, every how many metres along the road one may stand, how far out
# from the road's centre line it may stand (metres), how much room it needs clear of every stretch of
# road, and how far it reaches along its own length either way (a ship is long).
LANDMARKS = {
    "Sea": [("templates/props/Ship", 210.0, (20, 34), 7.0, 33.0),
            ("templates/props/SharkFins", 130.0, (11, 18), 6.0, 0.0)],
    "Desert": [("templates/props/Mesa", 160.0, (32, 48), 30.0, 0.0)],
}
TRAIN_RADIUS = 80.0  # the circle the Train template's cars run on (tools/propbuild.py)
RAIL_PIECE = 16.0  # the RailTrack piece's length
SIGHT_NEAR = 25.0  # metres from the eye: nearer than this a landmark fills the picture's side
SIGHT_STEP = 4.0  # metres between the car positions a landmark's place is judged from


def footprint_clear(pts, x, z, yaw, reach, margin):
    """The landmark's centre, and its ends `reach` metres either way along its yaw, clear of the road."""
    dx, dz = math.sin(math.radians(yaw)) * reach, math.cos(math.radians(yaw)) * reach
    ends = [(x, z)] + ([(x + dx, z + dz), (x - dx, z - dz), (x + dx / 2, z + dz / 2), (x - dx / 2, z - dz / 2)]
                       if reach > 0 else [])
    return all(clear_of_road(pts, px, pz, margin) for px, pz in ends)


class Sight:
    """What the driving picture shows: from the car at a distance along the road, the chase camera sits
    its distance behind it along the road's heading and sees the points inside its view angle (with a
    margin, so a landmark is in the picture rather than cut by its edge), nearer than the fog's end."""

    def __init__(self, desc, pts):
        self.pts, self.dist = pts, centre_line(pts)
        self.back, half = camera_view(desc)
        self.half = half * 0.85
        self.far = look(desc)["fogEnd"] * 0.85

    def eyes(self, d0, d1):
        """(eye x, eye z, heading) for car positions from d0 to d1 along the road."""
        d = max(d0, 0.0)
        while d <= min(d1, self.dist[-1]):
            x, _, z, h = point_at(self.pts, self.dist, d)
            yield x - math.sin(h) * self.back, z - math.cos(h) * self.back, h
            d += SIGHT_STEP

    def sees(self, eye, px, pz):
        ex, ez, h = eye
        far = math.hypot(px - ex, pz - ez)
        if far < SIGHT_NEAR or far > self.far:
            return False
        aside = math.atan2(px - ex, pz - ez) - h
        return abs(math.atan2(math.sin(aside), math.cos(aside))) <= self.half

    def score(self, d, points):
        """How many of the car positions approaching distance d (up to the fog's reach before it) see
        any of the points."""
        return sum(1 for eye in self.eyes(d - self.far - self.back, d + 20)
                   if any(self.sees(eye, px, pz) for px, pz in points))


def landmarks(desc, pts, width):
    """Landmarks of the level's theme: ships and shark fins out on the sea, mesas in the desert, and in
    the forest railways (rings of track with telegraph poles, trains going round them) beside the road.
    Each stands where the driving picture shows it longest (ahead in the view on straights, on the outside
    of bends), chosen among places on both sides and at several distances out. Looks only, none with a
    collider, all kept clear of every stretch of road. Their own random stream, so the roadside props
    stay as they were."""
    rng = random.Random(desc["name"] + "/landmarks")
    theme = desc.get("theme", "Sea")
    ground = desc.get("waterLevel", -4.0)
    sight = Sight(desc, pts)
    dist = sight.dist
    out = []
    for template, every, (near, far), room, reach in LANDMARKS.get(theme, []):
        d = rng.uniform(0.3, 0.8) * every
        while d < dist[-1]:
            x, _, z, h = point_at(pts, dist, d)
            yaw = math.degrees(h) + rng.uniform(-12, 12)
            best = None
            for side in (-1, 1):
                for k in range(5):
                    out_by = near + (far - near) * k / 4 + rng.uniform(-1.5, 1.5)
                    px, pz = x + math.cos(h) * out_by * side, z - math.sin(h) * out_by * side
                    if not footprint_clear(pts, px, pz, yaw, reach, width / 2 + room):
                        continue
                    seen = sight.score(d, [(px, pz)])
                    if best is None or seen > best[0]:
                        best = (seen, px, pz)
            if best is not None:
                out.append({"name": f"{os.path.basename(template)}_{len(out)}", "template": template,
                            "position": [round(best[1], 2), ground, round(best[2], 2)],
                            "rotation": [0, round(yaw, 1), 0]})
            d += every * rng.uniform(0.8, 1.2)
    if theme == "Forest":
        out += railway(desc, pts, width, rng, ground, sight)
    return out


RAILWAYS = 5  # rings of track a forest level may have, one in each fifth of its road


def railway(desc, pts, width, rng, ground, sight):
    """Rings of track of TRAIN_RADIUS beside the road, one in each fifth of it where the road leaves room,
    each where the driving picture shows its track longest: its nearest point 7-12 m beyond the rails,
    telegraph poles outside it and two trains going round it, half a lap apart."""
    dist = sight.dist
    ring = [(math.cos(a) * TRAIN_RADIUS, math.sin(a) * TRAIN_RADIUS)
            for a in (k * 2 * math.pi / 48 for k in range(48))]
    placed = []
    for third in range(RAILWAYS):
        best = None
        for tries in range(10):
            along = dist[-1] * (third + rng.uniform(0.15, 0.85)) / RAILWAYS
            x, _, z, h = point_at(pts, dist, along)
            for side in (-1, 1):
                out_by = width / 2 + TRAIN_RADIUS + rng.uniform(7, 12)
                cx, cz = x + math.cos(h) * out_by * side, z - math.sin(h) * out_by * side
                if any(math.hypot(cx - ox, cz - oz) < 2 * TRAIN_RADIUS + 20 for ox, oz in placed):
                    continue
                if not all(clear_of_road(pts, cx + rx, cz + rz, width / 2 + 6) for rx, rz in ring):
                    continue
                seen = sight.score(along + TRAIN_RADIUS, [(cx + rx, cz + rz) for rx, rz in ring[::2]])
                if best is None or seen > best[0]:
                    best = (seen, cx, cz)
        if best is not None:
            placed.append((best[1], best[2]))
    pieces = int(round(2 * math.pi * TRAIN_RADIUS / RAIL_PIECE))
    track = []
    for k in range(pieces):
        a = (k + 0.5) * 2 * math.pi / pieces
        track.append({"name": f"Track_{k}", "template": "templates/props/RailTrack",
                      "position": [round(math.cos(a) * TRAIN_RADIUS, 2), 0, round(math.sin(a) * TRAIN_RADIUS, 2)],
                      "rotation": [0, round(-math.degrees(a), 2), 0],
                      "scale": [1, 1, round(2 * math.pi * TRAIN_RADIUS / pieces / RAIL_PIECE, 3)]})
        if k % 3 == 0:
            r = TRAIN_RADIUS + 3
            track.append({"name": f"Pole_{k}", "template": "templates/props/TelegraphPole",
                          "position": [round(math.cos(a) * r, 2), 0, round(math.sin(a) * r, 2)],
                          "rotation": [0, round(-math.degrees(a), 2), 0]})
    out = []
    for n, (cx, cz) in enumerate(placed):
        start = rng.uniform(0, 180)
        out.append({"name": "Railway" if n == 0 else f"Railway_{n}", "position": [round(cx, 2), ground, round(cz, 2)],
                    "children": track + [{"name": f"Train_{i}", "template": "templates/props/Train",
                                          "rotation": [0, round(start + i * 180, 1), 0]} for i in range(2)]})
    return out


def dress(desc, objects, mesh_path, ground_size):
    """The level's look: road, ground and guard-rail meshes with their materials, the sun, and the
    scene's sky, ambient light and fog for its theme (render settings object)."""
    theme = look(desc)
    def renderer(mesh, material):
        return [{"type": "MeshFilter", "mesh": {"asset": mesh}},
                {"type": "MeshRenderer", "materials": [{"asset": material}]}]
    for o in objects:
        if o.get("name") == "Road":
            o["components"] += renderer(mesh_path, theme["road"])
        elif o.get("name") == "Water":
            o["children"] = [{"name": "Surface", "position": [0, 0.5, 0], "scale": [ground_size[0], 1, ground_size[1]],
                              "components": renderer("meshes/primitives/Plane", theme["ground"])}]
        elif o.get("name") == "GuardRails":
            for rail in o.get("children", []):
                rail["children"] = [
                    {"name": "Rail", "position": [0, 0.15, 0], "scale": [0.22, 0.34, 6.0],
                     "components": renderer("meshes/primitives/RoundedBox", "materials/level/GuardRail")},
                    {"name": "Stripe", "position": [0, 0.15, 0], "scale": [0.24, 0.1, 6.02],
                     "components": renderer("meshes/primitives/Box", "materials/level/GuardRailStripe")},
                    {"name": "Post", "position": [0, -0.25, 0], "scale": [0.12, 0.5, 0.12],
                     "components": renderer("meshes/primitives/Box", "materials/level/GuardRail")}]
    objects.append({"name": "Sun", "rotation": [52, -35, 0],
                    "components": [{"type": "Light", "color": theme["sun"], "intensity": theme["intensity"]}]})
    objects.append({"name": "RenderSettings", "components": [{
        "type": "SceneRenderSettings",
        "fog": {"enabled": True, "color": theme["fog"], "mode": "Linear", "startDistance": theme["fogStart"],
                "endDistance": theme["fogEnd"]},
        "environment": {"skyColor": theme["sky"], "horizonColor": theme["horizon"],
                        "ambientSkyColor": theme["ambientSky"], "ambientGroundColor": theme["ambientGround"]}}]})



def build(path, write=True, teach=None):
    desc = json.load(open(path))
    name = desc["name"]
    width = desc.get("width", 12.0)
    pts = sample(desc)
    problem = fuel_check(desc, pts)
    if problem:
        raise SystemExit(f"{path}: {problem}")
    if teach is not None:
        problem = teach_check(desc, pts, teach)
        if problem:
            raise SystemExit(f"{path}: does not teach: {problem}")
    cps = checkpoints(desc, pts, width)  # refuses a checkpoint that cannot be moved clear of an obstacle
    if not write:
        taught = f", a can in sight for {teach:g} s, half the cans are enough" if teach else ""
        print(f"{name}: fuel lasts{taught}, checkpoints clear of obstacles")
        return
    mesh_path = f"meshes/{name}_Road"
    xs = [p[0] for p in pts]
    zs = [p[2] for p in pts]
    water = desc.get("waterLevel", -4.0)
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    sx, sz = max(xs) - min(xs) + 400, max(zs) - min(zs) + 400
    lm = {"type": "LevelManager", "YKillZone": desc.get("killHeight", -12.0), "cameraRotationSpeed": 100,
          "notSpawnOn": [20], "checkPoints": [{"object": c["name"]} for c in cps]}
    # Every level opens under the main menu with the HUD, and ends in the result menus (a test scene may
    # leave them out with "menus": false).
    for field, screen in (("mainMenuPrefab", "MainMenu"), ("inGameMenuPrefab", "InGameMenu"), ("winMenu", "WinMenu"),
                          ("loseMenu", "LoseMenu"), ("chestMenu", "ChestMenu"), ("tryCarMenu", "TryCarMenu")):
        if desc.get("menus", True):
            lm[field] = {"template": f"templates/ui/{screen}"}
    lm.update(desc.get("levelManager", {}))
    start = pts[0]
    objects = [
        {"name": "LevelManager", "components": [lm]},
        {"name": "Road", "tag": "Road", "components": [{"type": "MeshCollider", "mesh": {"asset": mesh_path}}]},
        {"name": "Water", "tag": "plane", "position": [round(cx, 1), water - 0.5, round(cz, 1)],
         "components": [{"type": "BoxCollider", "size": [round(sx, 1), 1, round(sz, 1)]}]},
        {"name": "PlayerCar", "template": desc.get("car", "templates/cars/PlayerCar"),
         "position": [round(start[0], 3), round(start[1] + 0.6, 3), round(start[2] + 4, 3)]},
    ]
    objects += desc.get("objects", [])
    objects += road_objects(desc, pts, width)
    objects += levelroutes.ai_objects(desc, pts, centre_line(pts), point_at, lm)
    objects.append({"name": "CheckPoints", "children": cps})
    objects.append({"name": "GuardRails", "children": rails(desc, pts, width)})
    objects += scenery(desc, pts, width)
    dress(desc, objects, mesh_path, (round(sx, 1), round(sz, 1)))
    # Checkpoint references in the level manager name objects below "CheckPoints".
    for ref in lm["checkPoints"]:
        ref["object"] = "CheckPoints/" + ref["object"]
    root = CONTENT
    scene = {"kind": "scene", "objects": objects}
    scene_file = os.path.join(root, "scenes", f"{name}.json")
    mesh_file = os.path.join(root, mesh_path + ".json")
    os.makedirs(os.path.dirname(scene_file), exist_ok=True)
    os.makedirs(os.path.dirname(mesh_file), exist_ok=True)
    with open(scene_file, "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")
    with open(mesh_file, "w") as f:
        json.dump(road_mesh(pts, width), f, separators=(",", ":"))
        f.write("\n")
    length = sum(math.dist((pts[k - 1][0], pts[k - 1][2]), (pts[k][0], pts[k][2])) for k in range(1, len(pts)))
    print(f"{name}: {length:.0f} m of route, {len(cps)} checkpoints, {placed_summary(objects)}")


if __name__ == "__main__":
    args = sys.argv[1:]
    teach = None
    if "--teach" in args:
        k = args.index("--teach")
        if k + 1 >= len(args):
            raise SystemExit("--teach needs a number of seconds")
        try:
            teach = float(args[k + 1])
        except ValueError:
            teach = -1.0
        if not teach > 0:
            raise SystemExit(f"--teach needs a positive number of seconds, not {args[k + 1]!r}")
        del args[k:k + 2]
    check_only = "--check" in args
    paths = [a for a in args if a != "--check"]
    if not paths:
        raise SystemExit(__doc__)
    for p in paths:
        build(p, write=not check_only, teach=teach)
