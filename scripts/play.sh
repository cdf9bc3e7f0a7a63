#!/usr/bin/env bash
# Sets up (first run installs packages and builds), then plays. With a display the game opens its window
# (the mouse is the finger); otherwise the built-in driver boots the game and plays three levels headless
# through the menus and prints the run's summary. The driver plays in a store of its own (the player's
# progress is not touched) unless --data-dir is given. Extra arguments go to the game (e.g. --scene Level_7).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh release brimstack >&2
exe=build/release/app/brimstack
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && "$exe" --help | grep -q -- '--window'; then
  exec "$exe" "$@"
fi
if [ $# -eq 0 ]; then
  set -- --levels 3
fi
case " $* " in
  *" --data-dir "*) ;;
  *) echo "play.sh: no display: the built-in driver plays headless in a store of its own" >&2 ;;
esac
exec "$exe" --headless --autopilot "$@"
