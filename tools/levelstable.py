#!/usr/bin/env python3
"""Levels table: every catalogue level played headless by the built-in driver in each control mode,
written to docs/levels.md with one picture per level in docs/levels/.

    tools/levelstable.py build/ci/app/brimstack     # writes docs/levels.md and docs/levels/Level_N.png

Per level: its kind and theme, the road's length, the set pieces on it, the fuel cans and coins; per
control mode the seconds from the first touch to the final ramp, the coins collected, the finishing rank
(race levels) and the lowest the fuel fell on the way (the margin a player has). Each run starts from a
fresh data directory holding only the control mode and the car a player would have by then (the last
car of the car catalogue introduced at or before the level; a level that keeps its own car drives it).
The picture is taken in a short steering-wheel run of its own, a few seconds after the start.
"""
import collections
import concurrent.futures
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
CONTENT = os.path.join(ROOT, "content")
DOCS = os.path.join(ROOT, "docs")
MODES = ["Steering wheel", "Tap and hold", "Swap"]  # the stored controllerType 0, 1, 2
PICTURE_AT = 9.0  # game seconds
PICTURE_SIZE = "216x384"
# The settings store's format (engine/services/SqliteSettingsStore): its owner id, schema version and
# value types.
STORE_ID, STORE_VERSION, TYPE_INT, TYPE_STRING = 0x42726D53, 1, 0, 2

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import levelbuild  # noqa: E402


def read(path):
    with open(os.path.join(CONTENT, path)) as f:
        return json.load(f)


def car_for(index):
    """The car a player has by this level: the last one introduced at or before it."""
    best, car = -1, ""
    for c in read("ScriptableObjects/CarList.json")["carDates"]:
        if best < c["introductionLevelIndex"] <= index:
            best, car = c["introductionLevelIndex"], c["carName"]
    return car


def write_store(folder, mode, car):
    db = sqlite3.connect(os.path.join(folder, "settings.db"))
    db.executescript("CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL)"
                     f" WITHOUT ROWID; PRAGMA application_id={STORE_ID}; PRAGMA user_version={STORE_VERSION};")
    db.executemany("INSERT INTO settings VALUES (?, ?, ?)",
                   [("controllerType", TYPE_INT, mode), ("SelectedCarKeyName", TYPE_STRING, car)])
    db.commit()
    db.close()


def play(exe, level, index, mode, picture=False):
    """The run's summary; or, asked for the picture, a short run (of its own: the small window changes
    the on-screen controls' size) that only takes it."""
    with tempfile.TemporaryDirectory() as folder:
        write_store(folder, mode, car_for(index))
        cmd = [exe, "--headless", "--autopilot", "--scene", level, "--seed", "1", "--data-dir", folder]
        if picture:
            cmd += ["--window", PICTURE_SIZE, "--screenshot", os.path.join(DOCS, "levels", f"{level}.png"),
                    "--at", str(PICTURE_AT)]
        else:
            cmd += ["--seconds", "200"]
        out = subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def road_facts(level):
    """Length, set pieces, cans and coins from the road description and its built scene."""
    desc = json.load(open(os.path.join(CONTENT, "levels", f"{level}.road.json")))
    length = levelbuild.centre_line(levelbuild.sample(desc))[-1]
    pieces = collections.Counter()
    for entry in desc.get("place", []):
        name = os.path.basename(entry["template"])
        if entry["template"].startswith("templates/setpieces/") and name != "Waypoint":
            pieces[name] += entry.get("count", 1)
    counts = collections.Counter()

    def walk(objects):
        for o in objects:
            counts[os.path.basename(o.get("template", ""))] += 1
            walk(o.get("children", []))

    walk(read(f"scenes/{level}.json")["objects"])
    return length, pieces, counts["JerryCan"], counts["Coin"]


def kind(entry):
    return ("race" if entry["racingLevel"] else "police" if entry["policeLevel"]
            else "bonus" if entry["bonusLevel"] else "road")


def cell(s, entry):
    if s.get("state") != "Stopped":
        return f"not won ({s.get('state')})"
    parts = [f"{s.get('rampAfter', 0):.1f} s", f"{s['coins']} coins"]
    if entry["racingLevel"]:
        parts.append(f"rank {s['rank']}")
    if not entry["bonusLevel"]:
        parts.append(f"fuel ≥ {s.get('lowestFuel', 0):.0f}")
    return ", ".join(parts)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    exe = os.path.abspath(sys.argv[1])
    os.makedirs(os.path.join(DOCS, "levels"), exist_ok=True)
    levels = read("ScriptableObjects/LevelList.json")["levels"]
    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        for i, entry in enumerate(levels):
            for mode in range(len(MODES)):
                jobs[(i, mode)] = pool.submit(play, exe, entry["levelName"], i, mode)
            pool.submit(play, exe, entry["levelName"], i, 0, True)
    lines = ["# Levels", "",
             "Generated by `tools/levelstable.py build/ci/app/brimstack`: every catalogue level played headless by "
             "the built-in driver (seed 1) in each control mode, with the car a player has by then. Per mode: seconds "
             "from the first touch to the final ramp, coins collected, the finishing rank in races, and the lowest "
             "the fuel fell on the way (of 100; bonus levels burn none).", "",
             "| Level | Kind | Theme | Length | Set pieces | Cans | Coins | " + " | ".join(MODES) + " |",
             "|---|---|---|---|---|---|---|" + "---|" * len(MODES)]
    for i, entry in enumerate(levels):
        name = entry["levelName"]
        length, pieces, cans, coins = road_facts(name)
        listed = ", ".join(f"{n} ×{c}" if c > 1 else n for n, c in sorted(pieces.items())) or "–"
        runs = [cell(jobs[(i, m)].result(), entry) for m in range(len(MODES))]
        lines.append(f"| {name} | {kind(entry)} | {entry['levelType']} | {length:.0f} m | {listed} | {cans} | {coins} | "
                     + " | ".join(runs) + " |")
    lines += ["", "## Pictures", "",
              f"Each level {PICTURE_AT:.0f} s into a steering-wheel run (`--window {PICTURE_SIZE} --screenshot FILE "
              f"--at {PICTURE_AT:.0f}`).", ""]
    for entry in levels:
        name = entry["levelName"]
        lines.append(f"![{name}](levels/{name}.png)")
    with open(os.path.join(DOCS, "levels.md"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"docs/levels.md: {len(levels)} levels, {len(jobs)} runs and {len(levels)} pictures")


if __name__ == "__main__":
    main()
