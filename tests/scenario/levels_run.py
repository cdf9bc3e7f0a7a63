#!/usr/bin/env python3
"""Plays levels through the menus with the executable from an empty data directory, then once more with
the same directory: the first run wins its levels and stores wallet and level, the second continues at the
stored level with the wallet kept.

usage: levels_run.py BRIMSTACK   (the data directory is a fresh temporary one)
"""
import json
import subprocess
import sys
import tempfile


def run(exe, data, levels):
    out = subprocess.run([exe, "--headless", "--autopilot", "--levels", str(levels), "--data-dir", data,
                          "--seed", "3"], capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        sys.exit(f"--levels {levels} exited with {out.returncode}: {out.stderr[-2000:]}")
    return json.loads(out.stdout.strip().splitlines()[-1])


def check(ok, what):
    if not ok:
        sys.exit("failed: " + what)


def main():
    with tempfile.TemporaryDirectory(prefix="brim-test-") as data:
        play(sys.argv[1], data)


def play(exe, data):
    first = run(exe, data, 3)
    print(json.dumps(first))
    results = [e["result"] for e in first["levels"]]
    check(first["levelsFinished"] == 3, "three levels finished")
    check(all(r in ("Won", "Lost, skipped", "Lost, retried") for r in results), f"results {results}")
    check(first["levels"][0]["level"] == "Level_1", "a fresh installation starts at the first level")
    booked = sum(e["coinsBooked"] for e in first["levels"])
    check(first["coins"] == booked and booked > 0, "the wallet holds what the levels booked")
    second = run(exe, data, 1)
    print(json.dumps(second))
    check(second["levels"][0]["index"] == first["currentLevel"], "the second run continues at the stored level")
    check(second["coins"] == first["coins"] + second["levels"][0]["coinsBooked"], "the wallet is kept")
    check(second["levelsFinished"] == 1, "one level finished")


if __name__ == "__main__":
    main()
