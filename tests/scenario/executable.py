#!/usr/bin/env python3
"""The executable's faults as a player or a script meets them: what it prints and its exit status.

usage: executable.py CASE BRIMSTACK [BUILD_DIR]

    picture-after-the-end  a --screenshot the run ends before: named on stderr, exit 4
    installed              `cmake --install` of BUILD_DIR: the installed game reads its installed content
    no-display             no display at all: one line, exit 3
    broken-gl-driver       under xvfb-run with a GL driver that cannot load: one line, exit 3
    one-line-without-sound under xvfb-run with no sound card: no lines of the sound libraries' own
    driver-store           --autopilot without --data-dir leaves the player's store alone
    headless-libraries     a headless run maps none of the window's or sound device's libraries
    no-window-library      SDL and OpenAL Soft that cannot be opened: the window and pictures say so
                           in one line (exit 3), a headless run plays on
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


def fail(what):
    sys.exit("failed: " + what)


def check(ok, what):
    if not ok:
        fail(what)


def run(cmd, env=None, timeout=300):
    return subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=timeout)


def picture_after_the_end(exe, data, _build=None):
    shot = os.path.join(data, "late.png")
    # The level is won and the run ends long before 150 s, though --seconds allows it.
    out = run([exe, "--headless", "--autopilot", "--scene", "Level_1", "--seed", "1", "--data-dir", data,
               "--seconds", "200", "--screenshot", shot, "--at", "150"])
    check(out.returncode == 4, f"exit {out.returncode}, not 4: {out.stderr}")
    check(f"{shot} not taken: the run ended at" in out.stderr, out.stderr)
    check(not os.path.exists(shot), "no picture")


def installed(exe, data, build):
    prefix = os.path.join(data, "prefix")
    out = run(["cmake", "--install", build, "--prefix", prefix])
    check(out.returncode == 0, out.stdout + out.stderr)
    game = os.path.join(prefix, "bin", "brimstack")
    content = os.path.join(prefix, "share", "brimstack", "content")
    check(os.path.isfile(os.path.join(content, "ScriptableObjects", "LevelList.json")), "content installed")
    store = os.path.join(data, "store")
    os.makedirs(store)
    env = {k: v for k, v in os.environ.items() if k != "BRIMSTACK_CONTENT"}
    out = run([game, "--headless", "--frames", "30", "--data-dir", store], env=env, timeout=120)
    check(out.returncode == 0, f"the installed game runs: {out.stderr}")
    # The installed game reads the installed content, not the source tree's: without the installed level
    # list it stops and says where it looked.
    os.remove(os.path.join(content, "scenes", "BuildList.json"))
    out = run([game, "--headless", "--frames", "30", "--data-dir", store], env=env, timeout=120)
    check(out.returncode == 1 and "No scene build list" in out.stderr, f"installed content used: {out.stderr}")


def xvfb(cmd, env, first_server):
    """cmd on a virtual display; each case searches for a free display from a number of its own, so that
    cases started at once (and other tests' xvfb-run -a, from 99) do not race for one."""
    xvfb_run = shutil.which("xvfb-run")
    if not xvfb_run:
        print("no xvfb-run: skipped")
        sys.exit(0)
    return ([xvfb_run, "-a", "-n", str(first_server), "-s", "-screen 0 1024x1024x24", "env"] +
            [f"{k}={v}" for k, v in env.items()] + cmd)


def no_display(exe, data, _build=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                                            "SDL_VIDEODRIVER")}
    out = run([exe, "--data-dir", data], env=env)
    lines = [l for l in out.stderr.splitlines() if l.strip()]
    check(out.returncode == 3, f"exit {out.returncode}, not 3: {out.stderr}")
    check(len(lines) == 1 and "no display to open a window on" in lines[0], f"one line: {out.stderr}")


def broken_gl_driver(exe, data, _build=None):
    out = run(xvfb([exe, "--data-dir", data], {"GALLIUM_DRIVER": "nonexistent", "MESA_LOADER_DRIVER_OVERRIDE":
                                                "nonexistent"}, 150), timeout=120)
    lines = [l for l in out.stderr.splitlines() if l.strip()]
    check(out.returncode == 3, f"exit {out.returncode}, not 3: {out.stderr}")
    check(len(lines) == 1 and lines[0].startswith("brimstack: no game window: "), f"one line: {out.stderr}")


def one_line_without_sound(exe, data, _build=None):
    # The window opens on the virtual display and runs; a sound card's absence (ALSA pointed at no
    # configuration) gives the device's one warning, not the libraries' own lines. Stopped once the
    # sound device has been tried.
    env = {"ALSA_CONFIG_PATH": os.path.join(data, "no-such-alsa.conf")}
    log = os.path.join(data, "stderr.txt")
    with open(log, "w") as err_file:
        proc = subprocess.Popen(xvfb([exe, "--data-dir", data, "--autopilot"], env, 170),
                                stdout=subprocess.DEVNULL, stderr=err_file, start_new_session=True)
        deadline = time.time() + 30
        while time.time() < deadline and proc.poll() is None:
            with open(log) as f:
                if "sound device" in f.read():
                    break
            time.sleep(0.2)
        time.sleep(1)  # anything printed right after
        if proc.poll() is None:
            os.killpg(proc.pid, 15)
        proc.wait(timeout=60)
    with open(log) as f:
        err = f.read()
    lines = [l for l in err.splitlines() if l.strip() and "X connection" not in l and "XIO" not in l
             and "after " not in l]
    check(not any("ALSA lib" in l or "AL lib" in l for l in lines), err)
    check(len(lines) <= 1, f"at most the one warning: {err}")


def driver_store(exe, data, _build=None):
    home = os.path.join(data, "home")
    os.makedirs(home)
    env = {k: v for k, v in os.environ.items() if k != "BRIMSTACK_DATA_DIR"}
    env["XDG_DATA_HOME"] = home
    env["TMPDIR"] = os.path.join(data, "tmp")
    os.makedirs(env["TMPDIR"])
    out = run([exe, "--headless", "--autopilot", "--levels", "1", "--seed", "1"], env=env)
    check(out.returncode == 0, out.stderr)
    summary = json.loads(out.stdout.strip().splitlines()[-1])
    check(summary["coins"] > 0, "the driver won coins")
    check(not os.path.exists(os.path.join(home, "brimstack", "settings.db")), "the player's store untouched")
    check(not glob.glob(os.path.join(env["TMPDIR"], "*")), "the driver's own store is gone after the run")
    # With --data-dir the driver plays in the store given.
    given = os.path.join(data, "given")
    os.makedirs(given)
    out = run([exe, "--headless", "--autopilot", "--scene", "Level_1", "--frames", "60", "--data-dir", given],
              env=env)
    check(out.returncode == 0 and os.path.exists(os.path.join(given, "settings.db")), out.stderr)


# What only the window, its GL context and the sound device need (and what those bring along).
WINDOW_LIBRARIES = ("libSDL2", "libopenal", "libX11", "libasound", "libpulse", "libwayland", "libdecor",
                    "libGL", "libEGL", "libgbm", "libdrm")


def headless_libraries(exe, data, _build=None):
    env = dict(os.environ, LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(data, "ld"))
    out = run([exe, "--headless", "--autopilot", "--scene", "Level_1", "--seed", "1", "--frames", "30",
               "--data-dir", data], env=env)
    check(out.returncode == 0, out.stderr)
    opened = []
    for log in glob.glob(os.path.join(data, "ld.*")):
        with open(log) as f:
            opened += [l.split("file=", 1)[1].split()[0] for l in f if "file=" in l]
    check(any("libBulletDynamics" in name for name in opened), f"the loader's log lists libraries: {opened}")
    mapped = sorted({name for name in opened if name.startswith(WINDOW_LIBRARIES)})
    check(not mapped, f"a headless run maps no window or sound library: {mapped}")


def no_window_library(exe, data, _build=None):
    # Files of those names that are no libraries, found first on the loader's path.
    fake = os.path.join(data, "lib")
    os.makedirs(fake)
    for name in ("libSDL2-2.0.so.0", "libopenal.so.1"):
        with open(os.path.join(fake, name), "w") as f:
            f.write("not a library\n")
    env = dict(os.environ, LD_LIBRARY_PATH=fake, SDL_VIDEODRIVER="offscreen")
    out = run([exe, "--data-dir", data, "--frames", "2"], env=env)
    lines = [l for l in out.stderr.splitlines() if l.strip()]
    check(out.returncode == 3, f"exit {out.returncode}, not 3: {out.stderr}")
    check(len(lines) == 1 and "the window library could not be opened: libSDL2-2.0.so.0" in lines[0] and
          "--headless" in lines[0], f"one line naming the library: {out.stderr}")
    shot = os.path.join(data, "shot.png")
    out = run([exe, "--headless", "--scene", "Level_1", "--data-dir", data, "--frames", "3", "--screenshot", shot,
               "--at", "0.02"], env=env)
    check(out.returncode == 3, f"exit {out.returncode}, not 3: {out.stderr}")
    check("libSDL2-2.0.so.0" in out.stderr and not os.path.exists(shot), out.stderr)
    out = run([exe, "--headless", "--autopilot", "--scene", "Level_1", "--seed", "1", "--frames", "60",
               "--data-dir", data], env=env)
    check(out.returncode == 0 and json.loads(out.stdout.strip().splitlines()[-1])["frames"] == 60, out.stderr)


CASES = {
    "picture-after-the-end": picture_after_the_end,
    "installed": installed,
    "no-display": no_display,
    "broken-gl-driver": broken_gl_driver,
    "one-line-without-sound": one_line_without_sound,
    "driver-store": driver_store,
    "headless-libraries": headless_libraries,
    "no-window-library": no_window_library,
}


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in CASES:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="brim-test-") as data:
        CASES[sys.argv[1]](os.path.abspath(sys.argv[2]), data, *sys.argv[3:])
    print("ok")


if __name__ == "__main__":
    main()
