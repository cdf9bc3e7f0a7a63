#!/usr/bin/env bash
# Sets up (first run installs packages), builds with warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh ci
jobs=$(nproc 2>/dev/null || echo 2)
ctest --preset ci -j "$jobs" "$@"
