"""AI cars for the level builder: waypoint routes along the road by lateral offset, the cars that
follow them, the activation triggers that wake them, the spawn triggers that create them, and the race
ranking. Used by tools/levelbuild.py; a road description lists them under these keys:

    "routes": {"RaceL": {"offset": -2, "from": 0, "to": 1500, "spacing": 20}}
        waypoints every "spacing" metres at a lateral offset (positive to the right); a route whose
        "from" lies beyond its "to" runs against the road (oncoming traffic). Distances beyond the end
        of the road go on straight ahead (over the final ramp).
    "cars": [{"name": "Rival_1", "template": "templates/cars/ai/RaceCar", "at": 12, "offset": -2,
              "route": "RaceL", "wake": 8, "fields": {"speed": 17}}]
        a parked AI car facing along its route, handed the route's waypoints ahead of it; "wake" puts an
        activation trigger across the road at that distance ("activeByAI" optional) that switches the
        car on when the player drives into it; "fields" are merged into its AIController.
    "spawners": [{"name": "Spawn_1", "template": "templates/cars/ai/SpawnedTrafficCar", "at": 300,
                  "spawnAt": 520, "offset": -4.5, "route": "Oncoming"}]
        a spawn trigger across the road at "at" that creates the car at "spawnAt" on its route; the
        template must drive when made (a parked one is refused: it would stand where it was spawned).
A level with cars gets the marker of the AI race-car layer (the level manager's aiRaceCar) and, when a
ranked race car (raceCar set, police not) takes part, a rank calculator.
"""
import json
import math
import os

AI_RACE_CAR_LAYER = 20
CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")


def template_ai(template):
    doc = json.load(open(os.path.join(CONTENT, template + ".json")))
    return next((c for c in doc["object"].get("components", []) if c.get("type") == "AIController"), {})


def _pose(point_at, pts, dist, d, lateral, reverse):
    """(position, heading degrees) d metres along the road, beyond its end straight on."""
    end = dist[-1]
    x, y, z, h = point_at(pts, dist, min(max(d, 0.0), end))
    if d > end:
        # Beyond the final ramp the route lies on the landing area, which is as high as the ramp's foot.
        x, z = x + math.sin(h) * (d - end), z + math.cos(h) * (d - end)
        y = next((p[1] for p in reversed(pts) if p[4] != pts[-1][4]), y)
    pos = [round(x + math.cos(h) * lateral, 3), round(y, 3), round(z - math.sin(h) * lateral, 3)]
    heading = math.degrees(h) + (180.0 if reverse else 0.0)
    return pos, round(heading % 360.0, 3)


def _routes(desc, pts, dist, point_at):
    """name -> (list of (along, waypoint object)), running forwards?"""
    out = {}
    for name, r in desc.get("routes", {}).items():
        a, b = r.get("from", 0.0), r.get("to", dist[-1])
        spacing = r.get("spacing", 20.0)
        step = spacing if b >= a else -spacing
        n = int(abs(b - a) // spacing) + 1
        wps = []
        for i in range(n):
            d = a + i * step
            pos, _ = _pose(point_at, pts, dist, d, r.get("offset", 0.0), b < a)
            pos[1] = round(pos[1] + 0.5, 3)
            wps.append((d, {"name": f"WP_{i}", "position": pos}))
        out[name] = (wps, b >= a)
    return out


def _drives_when_made(template):
    """Whether a copy of the template drives at once: its driver and route follower are switched on."""
    doc = json.load(open(os.path.join(CONTENT, template + ".json")))
    parts = {c.get("type"): c.get("enabled", True) for c in doc["object"].get("components", [])}
    return parts.get("CarDriver", False) and parts.get("CarDriverAI", False)


def _waypoints_ahead(route, name, at):
    wps, forwards = route
    ahead = [(d, w) for d, w in wps if (d > at + 5 if forwards else d < at - 5)]
    return [{"object": f"Routes/{name}/{w['name']}"} for _, w in ahead]


def ai_objects(desc, pts, dist, point_at, lm):
    """The scene objects of the description's AI cars; sets the level manager's aiRaceCar marker."""
    if not desc.get("cars") and not desc.get("spawners"):
        return []
    routes = _routes(desc, pts, dist, point_at)
    for entry in desc.get("cars", []) + desc.get("spawners", []):
        if entry["route"] not in routes:
            raise SystemExit(f"{entry['name']}: no route '{entry['route']}'")
    for s in desc.get("spawners", []):
        # A spawn trigger only hands the new car its route: a parked template would stand where it is made.
        if not _drives_when_made(s["template"]):
            raise SystemExit(f"{s['name']}: {s['template']} is parked (its driver is off), so a spawned copy "
                             "would never move; spawn a driving car such as templates/cars/ai/SpawnedTrafficCar")
    objs = [{"name": "AIRaceCarLayer", "layer": AI_RACE_CAR_LAYER},
            {"name": "Routes", "children": [{"name": n, "children": [w for _, w in r[0]]} for n, r in routes.items()]}]
    lm["aiRaceCar"] = {"object": "AIRaceCarLayer"}
    cars, wake = [], {}
    ranked = False
    for c in desc.get("cars", []):
        route = routes[c["route"]]
        pos, heading = _pose(point_at, pts, dist, c["at"], c.get("offset", 0.0), not route[1])
        ai = dict(template_ai(c["template"]), **c.get("fields", {}))
        ranked = ranked or (ai.get("raceCar", False) and not ai.get("police", False))
        fields = dict(c.get("fields", {}), type="AIController")
        cars.append({"name": c["name"], "template": c["template"], "position": pos, "rotation": [0, heading, 0],
                     "components": [fields, {"type": "CarDriverAI",
                                             "wayPoints": _waypoints_ahead(route, c["route"], c["at"])}]})
        if "wake" in c:
            wake.setdefault((c["wake"], c.get("activeByAI", False)), []).append(c["name"])
    objs += cars
    for i, ((at, by_ai), names) in enumerate(sorted(wake.items())):
        pos, heading = _pose(point_at, pts, dist, at, 0.0, False)
        objs.append({"name": f"Wake_{i}", "template": "templates/triggers/Activator", "position": pos,
                     "rotation": [0, heading, 0],
                     "components": [{"type": "Activator", "activeByAI": by_ai,
                                     "objects": [{"object": n} for n in names]}]})
    for s in desc.get("spawners", []):
        route = routes[s["route"]]
        pos, heading = _pose(point_at, pts, dist, s["at"], 0.0, False)
        spawn, spawn_heading = _pose(point_at, pts, dist, s["spawnAt"], s.get("offset", 0.0), not route[1])
        objs.append({"name": s["name"], "layer": 2, "position": pos, "rotation": [0, heading, 0],
                     "components": [{"type": "BoxCollider", "isTrigger": True, "center": [0, 2, 0],
                                     "size": [16, 4, 2]},
                                    {"type": "AIManager", "AIPrefab": {"template": s["template"]},
                                     "spawnPos": {"object": f"{s['name']}_SpawnPos"},
                                     "wayPoints": _waypoints_ahead(route, s["route"], s["spawnAt"])}]})
        objs.append({"name": f"{s['name']}_SpawnPos", "position": [spawn[0], round(spawn[1] + 0.05, 3), spawn[2]],
                     "rotation": [0, spawn_heading, 0]})
    if ranked:
        objs.append({"name": "RankCalculator", "components": [{"type": "RankCalculator"}]})
    return objs
