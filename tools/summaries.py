#!/usr/bin/env python3
"""Every catalogue level's run summary in every control mode, one line each, for before/after checks:

    tools/summaries.py build/ci/app/brimstack > before.txt     # ... change ..., then
    tools/summaries.py build/ci/app/brimstack | diff before.txt -

Each run is the one docs/levels.md is made from (tools/levelstable.py): the built-in driver, seed 1, a fresh
data directory holding only the control mode and the car a player has by then. The summary line is printed
as the executable wrote it, so any change of a value or of its formatting shows.
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import levelstable  # noqa: E402


def summary(exe, level, index, mode):
    with tempfile.TemporaryDirectory() as folder:
        levelstable.write_store(folder, mode, levelstable.car_for(index))
        cmd = [exe, "--headless", "--autopilot", "--scene", level, "--seed", "1", "--data-dir", folder,
               "--seconds", "200"]
        out = subprocess.run(cmd, capture_output=True, text=True)
    lines = out.stdout.strip().splitlines()
    return f"exit {out.returncode}: " + (lines[-1] if lines else "(no output)")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    exe = os.path.abspath(sys.argv[1])
    levels = levelstable.read("ScriptableObjects/LevelList.json")["levels"]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        jobs = [(entry["levelName"], mode, pool.submit(summary, exe, entry["levelName"], i, mode))
                for i, entry in enumerate(levels) for mode in range(len(levelstable.MODES))]
        for name, mode, job in jobs:
            print(f"{name} [{levelstable.MODES[mode]}] {job.result()}")


if __name__ == "__main__":
    main()
