#!/usr/bin/env bash
# Sets up (first run installs packages), builds with warnings as errors, and runs every test; then the
# web build's browser test (scripts/web-test.sh: headless chromium plays the page).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh ci
jobs=$(nproc 2>/dev/null || echo 2)
ctest --preset ci -j "$jobs" "$@"
scripts/web-test.sh
