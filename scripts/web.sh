#!/usr/bin/env bash
# Builds the web page (WebGL2 + wasm) into build/web/ from the same source tree, then serves it on
# 127.0.0.1 with a plain static server and prints the address. Installs what it needs on Debian 12 (the
# Emscripten compiler and Debian's header-only libraries); the wasm builds of SDL2, Bullet and SQLite
# come from Debian's source packages, made once into a cache folder (scripts/web-deps.sh).
# Usage: scripts/web.sh [--build-only] [--port N]   (default port 8080, or $BRIM_WEB_PORT)
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=0
port="${BRIM_WEB_PORT:-8080}"
while (($#)); do
  case "$1" in
    --build-only) build_only=1 ;;
    --port)
      port="${2:?--port needs a number}"
      shift
      ;;
    *)
      echo "usage: scripts/web.sh [--build-only] [--port N]" >&2
      exit 2
      ;;
  esac
  shift
done

packages=(
  cmake ninja-build python3 dpkg-dev tcl emscripten node-acorn
  # what the desktop build links, whose Debian versions the wasm builds follow
  libsdl2-dev libbullet-dev libsqlite3-dev
  # header-only on the web
  nlohmann-json3-dev libglm-dev libfmt-dev libstb-dev libtinygltf-dev libfast-float-dev fonts-dejavu-core
)
command -v node >/dev/null || packages+=(nodejs)
. scripts/packages.sh
install_packages web "${packages[@]}"

# Debian's emscripten runs its JavaScript tools with node, which must find Debian's acorn.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
BRIM_WEB_DEPS=$(scripts/web-deps.sh)
export BRIM_WEB_DEPS
cmake --preset web >/dev/null
cmake --build --preset web >&2
echo "web: built build/web/ ($(du -sh build/web | cut -f1))" >&2

if ((build_only)); then
  exit 0
fi
echo "Brimstack on the web: http://127.0.0.1:$port/   (Ctrl-C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web
