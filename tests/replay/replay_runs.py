#!/usr/bin/env python3
"""Recorded runs played again: each must give, byte for byte, the summary its recorded run printed.

usage: replay_runs.py BRIMSTACK headless    record and replay headless runs; cut-off, departed and bad files
       replay_runs.py BRIMSTACK window      a run played with the mouse in a window under Xvfb, replayed headless
       replay_runs.py BRIMSTACK campaign    every catalogue level in every control mode, recorded and replayed
       replay_runs.py BRIMSTACK stored      the runs kept in tests/data/replays replay to their stored summaries
"""
import concurrent.futures
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import levelstable  # noqa: E402

STORED = os.path.join(ROOT, "tests", "data", "replays")


def check(ok, what):
    if not ok:
        sys.exit("failed: " + what)


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=600, **kw)


def last_line(text):
    lines = text.strip().splitlines()
    return lines[-1] if lines else ""


def record(exe, folder, name, args, store=None):
    """Records a headless run; returns (recording path, the summary line the run printed)."""
    data = os.path.join(folder, name + "-data")
    os.makedirs(data, exist_ok=True)
    if store:
        levelstable.write_store(data, *store)
    path = os.path.join(folder, name + ".rec")
    out = run([exe, "--headless", "--data-dir", data, "--record", path] + args)
    check(out.returncode == 0, f"recording {name} exited {out.returncode}: {out.stderr[-1500:]}")
    return path, last_line(out.stdout)


def replay(exe, path, env=None, extra=()):
    return run([exe, "--replay", path] + list(extra), env=env)


def expect_replays(exe, path, summary, what):
    out = replay(exe, path)
    check(out.returncode == 0, f"{what}: replay exited {out.returncode}: {out.stderr[-1500:]}")
    check(last_line(out.stdout) == summary, f"{what}: replayed summary\n  {last_line(out.stdout)}\ndiffers from\n  {summary}")


def chunks(data):
    """The recording's chunks as (type, payload); the first 8 bytes are its magic line."""
    at, out = 8, []
    while at < len(data):
        kind, size = data[at:at + 1], struct.unpack_from("<I", data, at + 1)[0]
        out.append((kind, bytearray(data[at + 5:at + 5 + size])))
        at += 5 + size + 4
    return out


def join(parts):
    body = b"BRIMRUN\n"
    for kind, payload in parts:
        body += kind + struct.pack("<I", len(payload)) + bytes(payload)
        body += struct.pack("<I", zlib.crc32(kind + bytes(payload)) & 0xFFFFFFFF)
    return body


def headless(exe):
    with tempfile.TemporaryDirectory(prefix="brim-test-") as folder:
        # A level driven by the built-in driver, and three levels through the menus.
        path, summary = record(exe, folder, "scene", ["--autopilot", "--scene", "Level_1", "--seed", "1"])
        expect_replays(exe, path, summary, "Level_1")
        size = os.path.getsize(path)
        seconds = json.loads(summary)["gameSeconds"]
        check(size < 100_000 * seconds / 60, f"Level_1's recording takes {size} bytes for {seconds:.0f} s")
        levels, levels_summary = record(exe, folder, "levels", ["--autopilot", "--levels", "3", "--seed", "3"])
        expect_replays(exe, levels, levels_summary, "three levels through the menus")

        # A replay writes nothing where a player's progress is kept.
        home = os.path.join(folder, "home")
        os.makedirs(home)
        env = dict(os.environ, XDG_DATA_HOME=home, HOME=home)
        out = replay(exe, path, env=env)
        check(out.returncode == 0 and os.listdir(home) == [], f"a replay wrote into the data folder: {os.listdir(home)}")

        # A departure is found at its frame: frame 200's first check byte no longer matches.
        data = open(path, "rb").read()
        parts = chunks(data)
        frames = bytearray(b"".join(p for k, p in parts if k == b"F"))
        offsets, at = [], 0
        while at < len(frames) and len(offsets) < 200:  # the first frames are the 5-byte quiet kind or longer
            offsets.append(at)
            at += frame_size(frames, at)
        frames[offsets[199] + 1] ^= 0xFF
        departed = os.path.join(folder, "departed.rec")
        with open(departed, "wb") as f:
            f.write(join([parts[0], (b"F", frames)] + [p for p in parts if p[0] == b"E"]))
        out = replay(exe, departed)
        check(out.returncode == 5, f"a departed replay exited {out.returncode}: {out.stderr}")
        check("at frame 200" in out.stderr and "the level's state or coin score" in out.stderr,
              f"a departed replay said: {out.stderr}")

        # A run killed while it plays keeps what it played.
        cut = os.path.join(folder, "cut.rec")
        data_dir = os.path.join(folder, "cut-data")
        os.makedirs(data_dir)
        proc = subprocess.Popen([exe, "--headless", "--autopilot", "--levels", "20", "--data-dir", data_dir,
                                 "--record", cut], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while time.time() < deadline and (not os.path.exists(cut) or os.path.getsize(cut) < 20_000):
            time.sleep(0.05)
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        out = replay(exe, cut)
        check(out.returncode == 0 and "ends without its summary" in out.stderr,
              f"a cut-off recording: exit {out.returncode}, {out.stderr}")

        # Files that are no recording of this build's content are refused with one line.
        good = open(path, "rb").read()
        bad = {"truncated": good[: len(good) // 2], "foreign": b"\x89PNG\r\n\x1a\n" + b"x" * 100,
               "damaged": good[:60] + bytes([good[60] ^ 1]) + good[61:]}
        for name, body in bad.items():
            p = os.path.join(folder, name + ".rec")
            with open(p, "wb") as f:
                f.write(body)
            out = replay(exe, p)
            check(out.returncode == 1 and len(out.stderr.strip().splitlines()) == 1,
                  f"{name} file: exit {out.returncode}, said {out.stderr!r}")
        out = replay(exe, os.path.join(folder, "missing.rec"))
        check(out.returncode == 1 and "cannot read" in out.stderr, f"missing file: {out.stderr!r}")
        content = os.path.join(folder, "content")
        shutil.copytree(os.path.join(ROOT, "content"), content)
        with open(os.path.join(content, "scenes", "BuildList.json"), "a") as f:
            f.write("\n")
        out = replay(exe, path, extra=["--content", content])
        check(out.returncode == 1 and "recorded with other content" in out.stderr,
              f"other content: exit {out.returncode}, {out.stderr!r}")
        # The best won run is kept per level and drives beside the player without changing the game.
        ghosts = os.path.join(folder, "ghosts")
        os.makedirs(ghosts)
        plain = run([exe, "--headless", "--autopilot", "--scene", "Level_1", "--seed", "1", "--data-dir", ghosts])
        first = run([exe, "--headless", "--autopilot", "--scene", "Level_1", "--seed", "1", "--data-dir", ghosts,
                     "--ghost"])
        kept = os.path.join(ghosts, "Level_1.ghost")
        check(first.returncode == 0 and os.path.exists(kept), "a won level kept no best run")
        second = run([exe, "--headless", "--autopilot", "--scene", "Level_1", "--seed", "1", "--data-dir", ghosts,
                      "--ghost"])
        check(last_line(second.stdout) == last_line(plain.stdout) == last_line(first.stdout),
              "a ghost changed the run it drove beside")
        with open(kept, "r+b") as f:
            f.seek(40)
            f.write(b"\xff\xff")
        broken = run([exe, "--headless", "--autopilot", "--scene", "Level_1", "--seed", "1", "--data-dir", ghosts,
                      "--ghost"])
        check(broken.returncode == 0 and "not kept any more" in broken.stderr,
              f"a damaged best run: exit {broken.returncode}, {broken.stderr[-400:]}")
    print("headless recordings replay exactly; departed, cut-off and bad files are told apart; best runs are kept")


def frame_size(frames, at):
    """Bytes of the frame at `at` (the same layout the game writes)."""
    start = at
    flags = frames[at]
    at += 1 + 4
    if flags & 1:
        form = frames[at]
        at += 1
        if form == 0:
            at = varint_end(frames, at)
        else:
            at += 8
    if flags & 2:
        at = varint_end(frames, varint_end(frames, at))
    if flags & 4:
        n = frames[at]
        at += 1
        for _ in range(n):
            at = varint_end(frames, at)
            pf = frames[at]
            at += 1 + 8
            if pf & 4:
                at += 8
            if pf & 8:
                at = varint_end(frames, at)
            if pf & 16:
                at = varint_end(frames, at)
    if flags & 8:
        n = frames[at]
        at += 1
        for _ in range(n):
            at = varint_end(frames, at + 2)
    if flags & 16:
        length, at2 = varint(frames, at)
        at = at2 + length
    if flags & 32:
        at += 16
    return at - start


def varint(b, at):
    v, shift = 0, 0
    while True:
        byte = b[at]
        at += 1
        v |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return v, at


def varint_end(b, at):
    return varint(b, at)[1]


def window(exe):
    if not shutil.which("xvfb-run") or not shutil.which("xdotool"):
        sys.exit("failed: the window test needs xvfb-run and xdotool (scripts/setup.sh installs them)")
    with tempfile.TemporaryDirectory(prefix="brim-test-") as folder:
        path = os.path.join(folder, "window.rec")
        data = os.path.join(folder, "data")
        os.makedirs(data)
        # The mouse is the finger: press the left pad, drag, let go, hold the right one, tap again.
        script = f"""
{exe} --window 540x960 --scene Level_1 --seconds 12 --data-dir {data} --record {path} > {folder}/out.txt 2>/dev/null &
pid=$!
sleep 2
xdotool mousemove 100 800 mousedown 1; sleep 0.4; xdotool mousemove 150 780; sleep 1
xdotool mousemove 60 800; sleep 1.5; xdotool mouseup 1
sleep 0.5; xdotool mousemove 450 800 mousedown 1; sleep 2; xdotool mouseup 1; sleep 0.3
xdotool mousemove 100 800 mousedown 1; sleep 1; xdotool mouseup 1
wait $pid
"""
        out = run(["xvfb-run", "-a", "-s", "-screen 0 540x960x24", "bash", "-c", script])
        check(out.returncode == 0, f"the window run exited {out.returncode}: {out.stderr[-1500:]}")
        summary = last_line(open(os.path.join(folder, "out.txt")).read())
        check(summary.startswith("{"), f"the window run printed no summary: {summary!r}")
        check(json.loads(summary)["states"][:2] == ["Idle", "Playing"], f"the mouse did not start the level: {summary}")
        expect_replays(exe, path, summary, "the window run")
    print("a run played with the mouse in a window replays headless to its summary")


def campaign(exe):
    levels = levelstable.read("ScriptableObjects/LevelList.json")["levels"]
    with tempfile.TemporaryDirectory(prefix="brim-test-") as folder:
        def one(i, entry, mode):
            name = f"{entry['levelName']}-{mode}"
            path, summary = record(exe, folder, name, ["--autopilot", "--scene", entry["levelName"], "--seed", "1",
                                                       "--seconds", "200"], (mode, levelstable.car_for(i)))
            out = replay(exe, path)
            ok = out.returncode == 0 and last_line(out.stdout) == summary
            return name, ok, out.stderr.strip()[-400:]
        with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
            jobs = [pool.submit(one, i, e, m) for i, e in enumerate(levels) for m in range(len(levelstable.MODES))]
            failed = [(n, why) for n, ok, why in (j.result() for j in jobs) if not ok]
    check(not failed, "these campaign runs do not replay to their summaries: " + "; ".join(f"{n}: {w}" for n, w in failed))
    print(f"{len(jobs)} campaign runs replay to their summaries")


def stored(exe):
    runs = sorted(f for f in os.listdir(STORED) if f.endswith(".rec"))
    check(runs, "no recordings in tests/data/replays")
    for f in runs:
        path = os.path.join(STORED, f)
        expected = open(path[:-4] + ".summary").read().strip()
        out = replay(exe, path)
        if "recorded with other content" in out.stderr:
            sys.exit(f"failed: {f} was recorded with other content; the content changed since: record the kept runs "
                     "again with tools/replays.py and check that their new summaries are what the change meant")
        check(out.returncode == 0, f"{f}: replay exited {out.returncode}: {out.stderr[-1500:]}")
        check(last_line(out.stdout) == expected, f"{f}: replayed\n  {last_line(out.stdout)}\nexpected\n  {expected}")
    print(f"{len(runs)} kept runs replay to their summaries")


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("headless", "window", "campaign", "stored"):
        raise SystemExit(__doc__)
    {"headless": headless, "window": window, "campaign": campaign, "stored": stored}[sys.argv[2]](sys.argv[1])


if __name__ == "__main__":
    main()
