#!/usr/bin/env python3
"""Records the kept runs of tests/data/replays: real play in a window under Xvfb, the mouse as the finger,
moved by a scripted hand that drives badly on purpose (into the rails, off the road, zigzagging past the
cans, missing them until the tank is dry, from the boot scene through the main menu). Each run's recording
and the summary line it printed are kept; the test suite replays each and expects that summary (tests/replay/replay_runs.py stored).

    tools/replays.py build/ci/app/brimstack     # needs xvfb-run and xdotool (scripts/setup.sh installs them)

Record them again whenever the content changes (a recording replays only on the content it was made with),
and read the new summaries: they should differ from the old ones only as the change meant.
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
KEPT = os.path.join(ROOT, "tests", "data", "replays")
LEFT, RIGHT = "100 800", "440 800"  # the tap-and-hold pads of a 540x960 window


def hold(at, seconds):
    return f"xdotool mousemove {at} mousedown 1; sleep {seconds}; xdotool mouseup 1"


# name: (arguments, seconds of play, the hand as shell lines run while the game plays)
RUNS = {
    "rail_right": (["--scene", "Level_1"], 25, [hold(RIGHT, 20)]),
    "off_the_left": (["--scene", "Level_1"], 25, [hold(LEFT, 2), hold(RIGHT, 0.3), hold(LEFT, 15)]),
    "zigzag": (["--scene", "Level_1"], 70, [f"for i in $(seq 60); do {hold(LEFT, 0.5)}; {hold(RIGHT, 0.5)}; done"]),
    # Level_1's cans are dense enough that a zigzag refills; Level_17's sparse ones are missed until the tank is dry
    "dry_tank": (["--scene", "Level_17"], 100,
                 [f"for i in $(seq 140); do {hold(LEFT, 0.35)}; {hold(RIGHT, 0.35)}; done"]),
    "from_boot": ([], 30, ["sleep 3", hold(RIGHT, 1), hold(LEFT, 1.5), hold(RIGHT, 0.2), "sleep 4", hold(LEFT, 3)]),
}


def record(exe, name):
    args, seconds, hand = RUNS[name]
    with tempfile.TemporaryDirectory(prefix="brim-replays-") as folder:
        rec = os.path.join(folder, name + ".rec")
        out = os.path.join(folder, "out.txt")
        script = "\n".join([
            f"{exe} --window 540x960 --seconds {seconds} --data-dir {folder}/data --record {rec} "
            f"{' '.join(args)} > {out} 2>/dev/null &",
            "pid=$!", "sleep 2", *hand, "wait $pid"])
        os.makedirs(os.path.join(folder, "data"))
        subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 540x960x24", "bash", "-c", script], check=True,
                       timeout=seconds + 120)
        summary = open(out).read().strip().splitlines()[-1]
        os.makedirs(KEPT, exist_ok=True)
        os.replace(rec, os.path.join(KEPT, name + ".rec"))
        with open(os.path.join(KEPT, name + ".summary"), "w") as f:
            f.write(summary + "\n")
    return name, summary


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    exe = os.path.abspath(sys.argv[1])
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for name, summary in pool.map(lambda n: record(exe, n), RUNS):
            print(f"{name}: {summary}")


if __name__ == "__main__":
    main()
