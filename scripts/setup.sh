#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with, then configures and builds.
# Quick when everything is already there. Usage: scripts/setup.sh [preset]   (default: release)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  libbullet-dev libsdl2-dev libsqlite3-dev nlohmann-json3-dev libglm-dev libfmt-dev libstb-dev
  libgl-dev libegl-dev libgles-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libgles2 fonts-dejavu-core
  libopenal-dev libtinygltf-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-format-14
  xvfb xauth xdotool
)

. scripts/packages.sh
install_packages setup "${packages[@]}"

preset="${1:-release}"
cmake --preset "$preset" >/dev/null
if [ -n "${2:-}" ]; then
  cmake --build --preset "$preset" --target "$2"
else
  cmake --build --preset "$preset"
fi
